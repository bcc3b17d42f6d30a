// app/SimulatedSceneWin32.cpp - --simulate where there is no simulated bus (the Windows build).
#include "app/SimulatedScene.h"

#include <string>

#include "rtl/Exception.h"
#include "rtl/Utf16.h"

// Fills in the scene's interface for a build without the simulated bus: asking for availability is
// the one useful call, and constructing a scene throws the text for the user. No scene can
// therefore exist, and the other members are there to complete the class.
struct TSimulatedScene::TState {};

bool TSimulatedScene::Available() noexcept { return false; }

TSimulatedScene::TSimulatedScene() { throw Exception(Utf8ToUtf16(UnavailableText)); }

TSimulatedScene::~TSimulatedScene() = default;

TSimulatedScene::TPlayedRecordings TSimulatedScene::PlayRecordings(std::vector<TRecording>, bool) {
  throw Exception(Utf8ToUtf16(UnavailableText));
}

TSimulatedScene::TPlayedRecording TSimulatedScene::PlayRecording(const TRecording&, bool) {
  throw Exception(Utf8ToUtf16(UnavailableText));
}

std::vector<std::string> TSimulatedScene::RecordingSummary(std::size_t) const { return {}; }

bool TSimulatedScene::RecordingsFinished() const { return true; }
