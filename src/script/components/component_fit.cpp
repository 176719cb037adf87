/*
 * Carries out a fit read from a definition. FitSize measures the target's bounds and asks for a
 * size no smaller than the box's own. ResizeKeepingCentre applies that size, and RefitOwnerShape
 * lets the owner's hit shape follow, in that order, once a resize comes back.
 */
#include "script/components/component_fit.h"

#include <algorithm>
#include <cfloat>

#include "script/scene/shape_component.h"
#include "script/components/visual_component.h"
#include "script/lua_base.h"
#include "script/scene/game_object.h"

void ComponentFit::read(lua_State* L) {
    const char* text = LuaTableGetString(L, kSetupKeys["fit_to_component"]);
    // Without a target string, fitting stays off and padding is not read.
    if (!text) return;
    on = true;
    target = text;
    if (LuaTableIsNumber(L, kSetupKeys["padding"]))
        padding = static_cast<float>(LuaTableGetNumber(L, kSetupKeys["padding"]));
}

FitResult FitSize(const ComponentFit& fit, VisualComponent& box, float& width, float& height) {
    if (!fit.on || !box.owner) return FitResult::kNothing;
    Bounds bounds{FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    if (fit.target == "*") {
        if (!box.owner->computeBounds(bounds, &box)) return FitResult::kNothing;
    } else {
        RootComponent* target = box.owner->components.findById(fit.target.c_str());
        // A named id that the owner lacks is reported separately so that the caller can fail with
        // the name.
        if (!target) return FitResult::kTargetMissing;
        if (!target->getBounds(bounds)) return FitResult::kNothing;
    }
    // Padding counts on both sides: a target 100 wide with padding 8 gives 116 for a box 90 wide,
    // while a box 200 wide stays 200.
    width = std::max(box.width, bounds.right - bounds.left + 2 * fit.padding);
    height = std::max(box.height, bounds.bottom - bounds.top + 2 * fit.padding);
    return FitResult::kResize;
}

void ResizeKeepingCentre(VisualComponent& box, float width, float height) {
    // The centre keeps its share of the size, so centre 10 of width 50 becomes 20 at width 100; a
    // box of no width or height keeps that centre.
    if (box.width > 0) box.centerX = width / box.width * box.centerX;
    if (box.height > 0) box.centerY = height / box.height * box.centerY;
    box.width = width;
    box.height = height;
}

void RefitOwnerShape(const RootComponent& component) {
    if (component.owner && component.owner->shape) component.owner->shape->fitToOwner();
}
