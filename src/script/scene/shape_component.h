#pragma once
// The base of the hit-test shapes: auto fit and pass through, and what the input and
// hover passes ask of a shape.
#include "script/scene/root_component.h"

class ShapeComponent : public RootComponent {
public:
    static constexpr const char* kClassName = "ShapeComponent";
    static constexpr std::string_view kSetupKeyNames[] = {"pass_through"};
    static constexpr SetupKeyList kSetupKeys{kClassName, kSetupKeyNames, &RootComponent::kSetupKeys};
    static const MethodEntry<ShapeComponent> methods[];

    ShapeComponent() = default;
    ~ShapeComponent() override;

    void registerMethods(lua_State* L) override;
    // The keys every shape reads: the component's own, then "pass_through".
    void setup(lua_State* L) override;
    const SetupKeyList& setupKeys() const override { return kSetupKeys; }
    void prepare() override {
        prepared_ = true;
        fitToOwner();
    }
    // Also becomes the owner's shape, replacing any shape attached before.
    void attachTo(GameObject* object) override;

    virtual bool isPointInside(float x, float y) = 0;
    virtual void fitToOwner() = 0;
    bool isPassThrough() const { return passThrough; }
    // It fits its object and was never prepared: it covers nothing yet.
    bool waitsForPrepare() const { return autoFit && !prepared_; }

    bool autoFit = true;
    bool passThrough = false;

protected:
    static constexpr float kOverlayAlpha = 0.3f;
    static constexpr float kWhite[3] = {1, 1, 1};

    // The developer overlay shows while F5 is held in dev_mode.
    static bool overlayShown();
    // Red while the owner is hovered, else the shape's own colour.
    const float* overlayColor(const float* idle) const;
    // A translucent quad over exactly the box the shape tests.
    void drawBoxOverlay(float x0, float y0, float x1, float y1, const float* idle);

private:
    bool prepared_ = false;

    int luaPointInside(lua_State* L);
    int luaIsPassThrough(lua_State* L);
    int luaSetPassThrough(lua_State* L);
};
