// rtl/Object.h - TObject, the common root of the run-time library's classes.
//
// Events pass their source as a TObject* ("Sender"), so every class that raises events or is handed
// to a handler derives from it. It carries nothing but a virtual destructor, which makes deleting a
// derived object through a TObject* correct.
#pragma once

class TObject {
public:
  TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
  virtual ~TObject() = default;
};
