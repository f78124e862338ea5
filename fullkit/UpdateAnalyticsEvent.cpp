/*
 * Turns the steps of a software update into analytics properties with fixed texts. The mapping
 * functions translate the update framework's check kinds, choices, stages and error codes into
 * this program's own enums; a factory puts them into an event of one kind, and properties() reads
 * back just the fields that belong to that kind. No state is kept between calls.
 */
#include "fullkit/UpdateAnalyticsEvent.h"

namespace quillmere {

UpdateFailure updateFailure(const platform::UpdaterError& error) {
  // A code has meaning only within its own domain, so this test comes before the number is looked
  // at: 2001 from another domain is other, not download.
  if (error.domain != platform::kUpdaterErrorDomain) return UpdateFailure::other;
  int c = error.code;
  if ((c >= 1 && c <= 7) || c == 5000) return UpdateFailure::configuration;
  if (c == 1000 || (c >= 1002 && c <= 1007)) return UpdateFailure::appcast;
  if (c == 2000 || c == 2001) return UpdateFailure::download;
  if (c == 3000) return UpdateFailure::extraction;
  if (c == 3001 || c == 3002) return UpdateFailure::signature;
  // 4001 and 4012 are picked out here and 4007 just after, so the installation ranges below leave
  // gaps for them. 4006 falls within 4002 to 4006 and is installation; 1001 and 4011 match no test
  // and end as other.
  if (c == 4001 || c == 4012) return UpdateFailure::authorization;
  if (c == 4007) return UpdateFailure::cancelled;
  if (c == 4000 || (c >= 4002 && c <= 4006) || (c >= 4008 && c <= 4010)) return UpdateFailure::installation;
  return UpdateFailure::other;
}

const char* failureCategory(UpdateFailure failure) {
  switch (failure) {
    case UpdateFailure::configuration: return "configuration";
    case UpdateFailure::appcast: return "appcast";
    case UpdateFailure::download: return "download";
    case UpdateFailure::extraction: return "extraction";
    case UpdateFailure::signature: return "signature";
    case UpdateFailure::installation: return "installation";
    case UpdateFailure::authorization: return "authorization";
    case UpdateFailure::cancelled: return "cancelled";
    case UpdateFailure::other: return "other";
  }
  // Reached only by a value that is none of the enumerators, such as a cast integer. With no
  // default label, a compiler can still warn when a new enumerator lacks its text.
  return "other";
}

// Sets the kind alone and leaves the other fields at their defaults, so of(Kind::updateFailed)
// reports the failure category "other". The factories below start from it and fill in what their
// kind reports.
UpdateAnalyticsEvent UpdateAnalyticsEvent::of(Kind kind) {
  UpdateAnalyticsEvent e;
  e.kind = kind;
  return e;
}
UpdateAnalyticsEvent UpdateAnalyticsEvent::checkStarted(UpdateCheck check) {
  auto e = of(Kind::updateCheckStarted);
  e.check = check;
  return e;
}
UpdateAnalyticsEvent UpdateAnalyticsEvent::presentationScheduled(bool userInitiated) {
  auto e = of(Kind::updatePresentationScheduled);
  e.userInitiated = userInitiated;
  return e;
}
UpdateAnalyticsEvent UpdateAnalyticsEvent::choiceMade(UpdateChoice choice, UpdateStage stage) {
  auto e = of(Kind::updateChoice);
  e.choice = choice;
  e.stage = stage;
  return e;
}
UpdateAnalyticsEvent UpdateAnalyticsEvent::failed(UpdateFailure failure) {
  auto e = of(Kind::updateFailed);
  e.failure = failure;
  return e;
}

namespace {
const char* checkText(UpdateCheck c) {
  switch (c) {
    case UpdateCheck::userInitiated: return "user_initiated";
    case UpdateCheck::background: return "background";
    case UpdateCheck::information: return "information";
    case UpdateCheck::unknown: return "unknown";
  }
  return "unknown";
}
const char* choiceText(UpdateChoice c) {
  switch (c) {
    case UpdateChoice::install: return "install";
    case UpdateChoice::dismiss: return "dismiss";
    case UpdateChoice::skip: return "skip";
    case UpdateChoice::unknown: return "unknown";
  }
  return "unknown";
}
const char* stageText(UpdateStage s) {
  switch (s) {
    case UpdateStage::notDownloaded: return "not_downloaded";
    case UpdateStage::downloaded: return "downloaded";
    case UpdateStage::installing: return "installing";
    case UpdateStage::unknown: return "unknown";
  }
  return "unknown";
}
}  // namespace

// The kind selects the fields; values left in the others are not sent, though operator== still
// compares them. A skip of a downloaded update gives action "choice", choice "skip" and stage
// "downloaded". userInitiated is handed over as a bool, not as text.
AnalyticsProperties UpdateAnalyticsEvent::properties() const {
  switch (kind) {
    case Kind::updateCheckStarted: return {{"action", "check_started"}, {"check_type", checkText(check)}};
    case Kind::updatePresentationScheduled: return {{"action", "presentation_scheduled"}, {"user_initiated", userInitiated}};
    case Kind::updateChoice: return {{"action", "choice"}, {"choice", choiceText(choice)}, {"stage", stageText(stage)}};
    case Kind::updateFailed: return {{"action", "failed"}, {"failure_category", failureCategory(failure)}};
    case Kind::updateOffered: return {{"action", "offered"}};
    case Kind::updateAttention: return {{"action", "attention"}};
    case Kind::updateDownloadStarted: return {{"action", "download_started"}};
    case Kind::updateDownloaded: return {{"action", "downloaded"}};
    case Kind::updateDownloadCancelled: return {{"action", "download_cancelled"}};
    case Kind::updateInstallStarted: return {{"action", "install_started"}};
    case Kind::updateNotFound: return {{"action", "not_found"}};
  }
  // A kind outside the enumerators gives no properties at all, not even "action".
  return {};
}

UpdateCheck updateCheck(platform::UpdateCheckKind kind) {
  switch (kind) {
    case platform::UpdateCheckKind::updates: return UpdateCheck::userInitiated;
    case platform::UpdateCheckKind::updatesInBackground: return UpdateCheck::background;
    case platform::UpdateCheckKind::updateInformation: return UpdateCheck::information;
  }
  return UpdateCheck::unknown;
}
UpdateChoice updateChoice(platform::UpdateUserChoice choice) {
  switch (choice) {
    case platform::UpdateUserChoice::install: return UpdateChoice::install;
    case platform::UpdateUserChoice::dismiss: return UpdateChoice::dismiss;
    case platform::UpdateUserChoice::skip: return UpdateChoice::skip;
  }
  return UpdateChoice::unknown;
}
// The unqualified UpdateStage is this program's enum, the qualified one the framework's; a
// framework value without a case here becomes unknown.
UpdateStage updateStage(platform::UpdateStage stage) {
  switch (stage) {
    case platform::UpdateStage::notDownloaded: return UpdateStage::notDownloaded;
    case platform::UpdateStage::downloaded: return UpdateStage::downloaded;
    case platform::UpdateStage::installing: return UpdateStage::installing;
  }
  return UpdateStage::unknown;
}

}  // namespace quillmere
