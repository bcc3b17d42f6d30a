// tests/app/JsonValue.h - a small strict JSON reader for the tests of the subcommands' JSON output.
//
// Parses one JSON text (RFC 8259: objects, arrays, strings with every escape, numbers, true, false,
// null) into a tree; anything else, trailing text included, throws std::runtime_error naming the
// offset. Strings are kept as UTF-8.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct TJson {
  enum class TKind { Null, Bool, Number, String, Array, Object } Kind = TKind::Null;
  bool Bool = false;
  double Number = 0;
  std::string String;
  std::vector<TJson> Array;
  std::map<std::string, TJson> Object;

  // The member Key of an object; throws when this is no object or has no such member.
  const TJson& operator[](const std::string& Key) const;
  [[nodiscard]] bool Has(const std::string& Key) const { return Kind == TKind::Object && Object.count(Key) > 0; }
};

TJson ParseJson(std::string_view Text);
// Each line of Text as one JSON text (JSON lines); empty lines are refused.
std::vector<TJson> ParseJsonLines(std::string_view Text);
