/*
 * Works out UI rectangles on demand from the stored anchors, pivot and sizeDelta, asking each
 * parent for its own rectangle in turn. The local position is stored and the anchored position
 * derived from it, so a change of layout would alter the anchored positions of the element and
 * those below. The layout setters therefore go through ChangeLayout, which notes these positions
 * first and restores them afterwards. The screen queries build on rect() and the world matrices.
 */
#include "engine/ui/rect_transform.h"

#include <algorithm>
#include <cmath>

#include "engine/core/game_object.h"
#include "engine/core/type_builder.h"

namespace engine {

Rect RectTransform::ParentRect() const {
    if (auto* parentRect = dynamic_cast<RectTransform*>(parent())) return parentRect->rect();
    // With an empty parent rectangle the anchors have no effect: the size is sizeDelta and the
    // reference point is the parent's origin.
    return {};
}

// The point that anchoredPosition is measured from. In a parent spanning x -200 to 200, anchors
// 0.25 and 0.75 lie at -100 and 100; pivot 0.5 gives 0, pivot 1 gives 100.
Vector2 RectTransform::AnchorReference() const {
    Rect p = ParentRect();
    Vector2 low = p.min() + _anchorMin * p.size();
    Vector2 high = p.min() + _anchorMax * p.size();
    return low + (high - low) * _pivot;
}

Vector2 RectTransform::anchoredPosition() const { return Vector2(localPosition()) - AnchorReference(); }

Rect RectTransform::rect() const {
    // A parent 400 wide with anchors 0.25 and 0.75 gives 200; a sizeDelta of 20 makes it 220, and
    // with pivot 0.5 the rectangle starts at -110.
    Vector2 size = ParentRect().size() * (_anchorMax - _anchorMin) + _sizeDelta;
    Vector2 min = -_pivot * size;
    return {min.x, min.y, size.x, size.y};
}

void RectTransform::PlaceAt(const Vector2& anchored) {
    Vector2 xy = AnchorReference() + anchored;
    // Only x and y belong to the layout; z is kept.
    SetLocalPosition({xy.x, xy.y, localPosition().z});
}

void RectTransform::CollectDescendants(Placement& out) const {
    if (!gameObject()) return;
    for (const auto& child : gameObject()->children()) {
        // A plain transform in between cuts the dependency: its children see an empty rect.
        auto* rt = dynamic_cast<RectTransform*>(child->transform());
        if (!rt) continue;
        out.emplace_back(rt, rt->anchoredPosition());
        rt->CollectDescendants(out);
    }
}

void RectTransform::ChangeLayout(const std::function<void()>& change, const Vector2& ownAnchoredPosition) {
    Placement kept;
    // Must run before the change, since anchoredPosition() is computed from the current layout.
    // The callers' own position argument is likewise evaluated before this call.
    CollectDescendants(kept);
    change();
    PlaceAt(ownAnchoredPosition);
    // Sizes never depend on positions, so the order of re-placing does not matter.
    for (auto& [rt, anchored] : kept) rt->PlaceAt(anchored);
}

void RectTransform::SetAnchorMin(const Vector2& v) {
    ChangeLayout([&] { _anchorMin = v; }, anchoredPosition());
}

void RectTransform::SetAnchorMax(const Vector2& v) {
    ChangeLayout([&] { _anchorMax = v; }, anchoredPosition());
}

void RectTransform::SetPivot(const Vector2& v) {
    // The anchored position stays and the rectangle moves around it. With both anchors at one
    // point and a size of 100, going from pivot 0.5 to 0 shifts the rectangle right by 50.
    ChangeLayout([&] { _pivot = v; }, anchoredPosition());
}

void RectTransform::SetSizeDelta(const Vector2& v) {
    ChangeLayout([&] { _sizeDelta = v; }, anchoredPosition());
}

// Moving an element changes no size, so those below it need no re-placing and simply move along.
void RectTransform::SetAnchoredPosition(const Vector2& v) { PlaceAt(v); }

void RectTransform::SetOffsetMin(const Vector2& v) {
    Vector2 shift = v - offsetMin();
    // Moves the lower-left corner and holds the upper-right one. A shift of 10 at pivot 0.5 takes
    // 10 off the size and moves the pivot by 5, so offsetMax stays the same.
    ChangeLayout([&] { _sizeDelta -= shift; }, anchoredPosition() + shift * (Vector2(1.0f) - _pivot));
}

void RectTransform::SetOffsetMax(const Vector2& v) {
    Vector2 shift = v - offsetMax();
    // The mirror case: the size grows by the shift, and the pivot moves by its own fraction of it,
    // which keeps offsetMin.
    ChangeLayout([&] { _sizeDelta += shift; }, anchoredPosition() + shift * _pivot);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    int i = axis == Axis::Horizontal ? 0 : 1;
    Vector2 delta = _sizeDelta;
    // Solves the size formula of rect() for sizeDelta: for 300 in a parent 400 wide with anchors
    // 0.25 and 0.75, it is 300 - 200 = 100.
    delta[i] = size - ParentRect().size()[i] * (_anchorMax[i] - _anchorMin[i]);
    SetSizeDelta(delta);
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    Rect r = rect();
    return {TransformPoint({r.xMin(), r.yMin(), 0.0f}), TransformPoint({r.xMin(), r.yMax(), 0.0f}),
            TransformPoint({r.xMax(), r.yMax(), 0.0f}), TransformPoint({r.xMax(), r.yMin(), 0.0f})};
}

Rect RectTransform::ScreenRectangle() const {
    auto corners = GetWorldCorners();
    // Starting from a real corner, not from zero, keeps the origin out of the box. A rotated
    // element gets a box larger than itself.
    Vector2 low(corners[0]), high(corners[0]);
    for (const Vector3& c : corners) {
        low = glm::min(low, Vector2(c));
        high = glm::max(high, Vector2(c));
    }
    return Rect::MinMax(low, high);
}

bool RectTransform::ScreenPointToLocal(const Vector2& screenPoint, Vector2& local) const {
    // The screen ray runs along +z; meet it with the element's plane (local z = 0).
    Matrix4 toLocal = worldToLocalMatrix();
    Vector3 origin(toLocal * Vector4(screenPoint, 0.0f, 1.0f));
    // The w of 0 leaves translation out of the direction, while the point above has w 1 and takes
    // it.
    Vector3 direction(toLocal * Vector4(0.0f, 0.0f, 1.0f, 0.0f));
    constexpr float kEdgeOn = 1e-6f;
    // A ray parallel to the plane would divide by zero below; local is left unwritten.
    if (std::fabs(direction.z) < kEdgeOn) return false;
    float t = -origin.z / direction.z;
    local = Vector2(origin + direction * t);
    return true;
}

bool RectTransform::ContainsScreenPoint(const Vector2& screenPoint) const {
    Vector2 local;
    return ScreenPointToLocal(screenPoint, local) && rect().Contains(local);
}

void RectTransform::Describe(TypeBuilder<RectTransform>& t) {
    // Scene data goes through the setters so the order of the fields in a file does not
    // matter; a copy takes the stored values as they are, and the copied local position
    // carries the anchored position.
    auto add = [&t](const char* name, void (RectTransform::*set)(const Vector2&), Vector2 RectTransform::*stored) {
        FieldInfo f;
        f.name = name;
        f.read = [set](void* owner, const nlohmann::json& data, LoadContext& ctx) {
            Vector2 v;
            if (!FieldCodec<Vector2>::Read(v, data, ctx)) return false;
            (detail::SelfOf<RectTransform>(owner)->*set)(v);
            return true;
        };
        f.copy = [stored](void* target, const void* source, CopyContext&) {
            // The entries with no stored member are derived values, so a copy has nothing to take
            // over for them.
            if (!stored) return;
            detail::SelfOf<RectTransform>(target)->*stored = detail::SelfOf<RectTransform>(source)->*stored;
        };
        t.info().fields.push_back(std::move(f));
    };
    add("anchorMin", &RectTransform::SetAnchorMin, &RectTransform::_anchorMin);
    add("anchorMax", &RectTransform::SetAnchorMax, &RectTransform::_anchorMax);
    add("pivot", &RectTransform::SetPivot, &RectTransform::_pivot);
    add("sizeDelta", &RectTransform::SetSizeDelta, &RectTransform::_sizeDelta);
    add("anchoredPosition", &RectTransform::SetAnchoredPosition, nullptr);
    add("offsetMin", &RectTransform::SetOffsetMin, nullptr);
    add("offsetMax", &RectTransform::SetOffsetMax, nullptr);
}

}  // namespace engine
