// The execution contexts of action runs and their "action_executed" events.
#include "kit/analytics/AnalyticsPlatformReads.h"
#include "kit/analytics/ProductAnalytics.h"

namespace quillmere {

// Describes a run of an action and turns it into an "action_executed" event. A context is made
// first, from the action, from a cycle's context for one of its members, or without an action at
// all; recordActionExecuted then flattens it into properties. Configuration references are
// resolved while the context is made, so the event names the versions found then, not those at the
// time it is sent.
ProductAnalytics::ExecutionContext ProductAnalytics::executionContext(const AnalyticsAction& action, TriggerSource source,
                                                                      std::optional<std::string> bindingKey) {
  analytics_platform::assertMainThread();
  // A key given by the caller wins. Otherwise a keyboard run of action "x" looks up "shortcut:x",
  // the palette uses one shared key, and other sources get no binding.
  if (!bindingKey) {
    if (source == TriggerSource::keyboard) bindingKey = "shortcut:" + action.id.rawValue();
    else if (source == TriggerSource::palette) bindingKey = "palette";
  }
  ExecutionContext context;
  context.featureKey = action.analyticsName().value_or("unknown");
  context.triggerSource = source;
  if (!action.isCycle()) context.actionConfiguration = configurationReference(action.id.rawValue());
  if (bindingKey) context.bindingConfiguration = configurationReference(*bindingKey);
  if (action.isCycle()) context.cycleConfiguration = configurationReference(action.id.rawValue());
  context.details = action.analyticsProperties();
  return context;
}

ProductAnalytics::ExecutionContext ProductAnalytics::contextForCycleMember(const ExecutionContext& cycleContext,
                                                                           const AnalyticsAction& member) {
  // The copy keeps the cycle's feature key, trigger source, binding and cycle configuration; what
  // follows names the member and replaces details as a whole.
  ExecutionContext context = cycleContext;
  context.resolvedFeatureKey = member.analyticsName().value_or("unknown");
  context.actionConfiguration =
      member.isCycle() ? std::nullopt : configurationReference(member.id.rawValue());
  context.details = member.analyticsProperties();
  return context;
}

ProductAnalytics::ExecutionContext ProductAnalytics::unresolvedContext(TriggerSource source) {
  ExecutionContext context;
  context.featureKey = "unknown";
  context.triggerSource = source;
  return context;
}

void ProductAnalytics::recordActionExecuted(const std::string& outcome, const ExecutionContext& context,
                                            const std::optional<std::string>& refusalReason) {
  // Details go in first, so the fixed properties below win where names collide.
  Properties properties = context.details;
  properties["feature_key"] = context.featureKey;
  properties["trigger_source"] = std::string(context.triggerSource.analyticsName());
  properties["is_automatic"] = context.triggerSource.isWorkspaceAutomatic();
  properties["is_direct_user_action"] = isDirectUserAction(context.triggerSource);
  properties["outcome"] = outcome;
  if (context.gesture) properties["gesture"] = *context.gesture;
  if (context.gestureLevel) properties["level"] = *context.gestureLevel;
  if (outcome == "refused" && refusalReason) {
    properties["refusal_reason"] = *refusalReason;
  } else {
    // Also removes a reason that came in with details, so an outcome other than "refused" never
    // carries one.
    properties.erase("refusal_reason");
  }
  if (context.resolvedFeatureKey) properties["resolved_feature_key"] = *context.resolvedFeatureKey;
  // If two references share a role, the later one in this list overwrites the earlier.
  for (const auto* reference : {&context.actionConfiguration, &context.bindingConfiguration, &context.cycleConfiguration}) {
    if (!*reference) continue;
    // The key comes from the reference's own role, not from the slot it sits in.
    std::string role((*reference)->role.rawValue());
    properties[role + "_config_id"] = (*reference)->id;
    properties[role + "_config_origin"] = (*reference)->origin;
  }
  record(EventName::actionExecuted, properties);
}

}  // namespace quillmere
