// The view-layer names the palette's view files write unqualified. Included only by those .cpp files,
// inside namespace quillmere, never by a header.
#pragma once

#include "platform/ui/BodyContext.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Views.h"

namespace quillmere {

namespace ui = platform::ui;
using ui::View;
using ui::BodyContext;
using ui::Color;
using ui::Shape;
using ui::Stroke;
using ui::StrokeBorder;
using ui::StrokeStyle;
using ui::Fill;
using ui::ShapeStyle;
using ui::Material;
using ui::Image;
using ui::ImageOptions;
using ui::FontWeight;
using ui::Button;
using ui::ButtonRole;
using ui::ButtonStyle;
using ui::ButtonStyleConfiguration;
using ui::makeButtonStyle;
using ui::plainButtonStyle;
using ui::Transition;
using ui::Alignment;
using ui::AccessibilityChildBehavior;
using ui::kTraitButton;
using ui::KeyPress;
using ui::KeyEquivalent;
using ui::kKeyDown;
using ui::kKeyRepeat;
using ui::Animation;
using ui::withAnimation;
using ui::Label;
using ui::Text;
using ui::Divider;
using ui::ZStack;
using ui::VStack;
using ui::EmptyView;
using ui::CustomLayout;
using ui::EdgeInsets;
using ui::GeometryReader;
using ui::GeometryProxy;
using ui::CoordinateSpace;
using ui::DragGesture;
using ui::DragValue;
using ui::Binding;
using ui::makeIdentity;
using ui::ContentMode;
using ui::HorizontalAlignment;

}  // namespace quillmere
