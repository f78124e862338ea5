// UpdateAnalyticsEvent: one step of a software update as product analytics records it, in the event
// "update_action" with the property "action" and, for some steps, one more property; and UpdateFailure,
// the category of an update error by the update framework's error code.
#pragma once

#include <cstdint>
#include <string>

#include "kit/vocabulary/AnalyticsVocabulary.h"
#include "platform/update/SoftwareUpdater.h"

namespace quillmere {

enum class UpdateCheck { userInitiated, background, information, unknown };
enum class UpdateChoice { install, dismiss, skip, unknown };
enum class UpdateStage { notDownloaded, downloaded, installing, unknown };
enum class UpdateFailure { configuration, appcast, download, extraction, signature, installation, authorization, cancelled, other };

// By the framework's code; errors of another domain are `other`.
UpdateFailure updateFailure(const platform::UpdaterError& error);
const char* failureCategory(UpdateFailure failure);

struct UpdateAnalyticsEvent {
  enum class Kind {
    updateCheckStarted,
    updatePresentationScheduled,
    updateChoice,
    updateFailed,
    updateOffered,
    updateAttention,
    updateDownloadStarted,
    updateDownloaded,
    updateDownloadCancelled,
    updateInstallStarted,
    updateNotFound,
  };
  Kind kind{Kind::updateOffered};
  UpdateCheck check{UpdateCheck::unknown};          // updateCheckStarted
  bool userInitiated{false};                        // updatePresentationScheduled
  UpdateChoice choice{UpdateChoice::unknown};       // updateChoice
  UpdateStage stage{UpdateStage::unknown};          // updateChoice
  UpdateFailure failure{UpdateFailure::other};      // updateFailed

  static UpdateAnalyticsEvent checkStarted(UpdateCheck check);
  static UpdateAnalyticsEvent presentationScheduled(bool userInitiated);
  static UpdateAnalyticsEvent choiceMade(UpdateChoice choice, UpdateStage stage);
  static UpdateAnalyticsEvent failed(UpdateFailure failure);
  static UpdateAnalyticsEvent of(Kind kind);

  static constexpr const char* eventName = "update_action";
  // "action" and the step's own property.
  AnalyticsProperties properties() const;
  friend bool operator==(const UpdateAnalyticsEvent&, const UpdateAnalyticsEvent&) = default;
};

// The framework's values mapped onto the event's.
UpdateCheck updateCheck(platform::UpdateCheckKind kind);
UpdateChoice updateChoice(platform::UpdateUserChoice choice);
UpdateStage updateStage(platform::UpdateStage stage);

}  // namespace quillmere
