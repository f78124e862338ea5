/*
 * Lays a black dimming over one settings column and switches it through a per-use flag that the
 * two onboarding notifications set and clear.
 */
#include "kit/settings/SettingsWindowChrome.h"

#include "platform/Platform.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Node.h"
#include "platform/ui/Views.h"

namespace quillmere {

using namespace platform::ui;

View SettingsModalScrim::body(BodyContext& ctx) const {
  auto isOnboardingPresented = ctx.state(false);
  View dimming = ViewIf(isOnboardingPresented.get(),
                        ColorView(Color::black().opacity(opacity))
                            .ignoresSafeArea()
                            .accessibilityIdentifier("settings.modalScrim")
                            .transition(Transition::opacity()));
  View shown = content.overlay(std::move(dimming), Alignment::center());
  // Without a notification center nothing could ever flip the flag, so the undimmed content goes
  // back with no subscriptions.
  if (!platform::Platform::installed() || !platform::Platform::current().notifications) return shown;

  auto& center = *platform::Platform::current().notifications;
  // Captures the state handle by value because notifications arrive after this call has returned;
  // setting it inside withAnimation is what makes the opacity transition fade.
  auto present = [isOnboardingPresented](bool on) {
    withAnimation(Animation::easeOut(fadeDuration), [&] { isOnboardingPresented.set(on); });
  };
  return shown.onReceive(center, didShowNotification, [present](const platform::Notification&) { present(true); })
      .onReceive(center, didHideNotification, [present](const platform::Notification&) { present(false); });
}

}  // namespace quillmere
