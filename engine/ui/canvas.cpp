/*
 * Keeps the list of live canvases, fits overlay root canvases to the screen's safe area and hands
 * out root canvases in draw order. A canvas joins the list and is fitted when it becomes live;
 * RefreshAll later repeats the fit for the whole list. The fit takes its scaler, rectangle and
 * root status from lookups cached until the hierarchy stamp changes.
 */
#include "engine/ui/canvas.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/type_builder.h"
#include "engine/core/world_local.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/screen.h"

namespace engine {
namespace {

// Live canvases in the order they became live.
std::vector<Ref<Canvas>>& LiveCanvases() {
    static WorldLocal<std::vector<Ref<Canvas>>> list;
    return *list;
}

// Keeps the order of the remaining entries, which decides between canvases of equal sortingOrder.
void Prune() {
    auto& list = LiveCanvases();
    list.erase(std::remove_if(list.begin(), list.end(), [](const Ref<Canvas>& c) { return !c; }), list.end());
}

}  // namespace

// Switching to WorldSpace leaves the rectangle as last fitted, because RefreshLayout returns early
// in that mode.
void Canvas::SetRenderMode(RenderMode mode) {
    _renderMode = mode;
    RefreshLayout();
}

void Canvas::RefreshLookups() const {
    if (_lookupStamp == GameObject::hierarchyStamp()) return;
    _lookupStamp = GameObject::hierarchyStamp();
    _scaler = Ref<CanvasScaler>(GetComponent<CanvasScaler>());
    _rect = Ref<RectTransform>(dynamic_cast<RectTransform*>(transform()));
    _root = true;
    // Stops at the nearest canvas above, without asking whether that one is enabled.
    for (GameObject* o = gameObject() ? gameObject()->parent() : nullptr; o && _root; o = o->parent())
        if (o->GetComponent<Canvas>()) _root = false;
}

float Canvas::scaleFactor() const {
    if (_renderMode == RenderMode::WorldSpace) return 1.0f;
    RefreshLookups();
    CanvasScaler* scaler = _scaler.get();
    // Read on each call rather than cached, so turning the scaler off takes effect at the next
    // fit.
    if (!scaler || !scaler->enabled()) return 1.0f;
    return scaler->ScaleFor(Screen::size());
}

bool Canvas::isRootCanvas() const {
    RefreshLookups();
    return _root;
}

RectTransform* Canvas::rectTransform() const {
    RefreshLookups();
    return _rect.get();
}

void Canvas::RefreshLayout() {
    if (_renderMode != RenderMode::ScreenSpaceOverlay || !gameObject() || !isRootCanvas()) return;
    RectTransform* rt = rectTransform();
    if (!rt) {
        if (!_warnedNoRect) Log::Error("Canvas on '" + gameObject()->name() + "' needs a RectTransform.");
        _warnedNoRect = true;
        return;
    }
    float scale = scaleFactor();
    // Laid out inside the safe area: what is anchored to an edge stays clear of a notch.
    const Rect safe = Screen::safeArea();
    // In canvas units: a safe area of 1080 x 1920 pixels at scale 2 gives 540 x 960, which the
    // local scale below turns back into 1080 x 1920.
    Vector2 size = safe.size() / scale;
    Vector2 center = safe.center();
    // Exact comparison is enough, since unchanged inputs give the same size and center again;
    // ChangeLayout is then skipped.
    if (rt->_anchorMin == Vector2(0.0f) && rt->_anchorMax == Vector2(0.0f) && rt->_pivot == Vector2(0.5f) &&
        rt->_sizeDelta == size && Vector2(rt->localPosition()) == center &&
        rt->localScale() == Vector3(scale) && rt->localRotation() == QuaternionIdentity())
        return;
    rt->ChangeLayout(
        [&] {
            rt->_anchorMin = rt->_anchorMax = Vector2(0.0f);
            rt->_pivot = Vector2(0.5f);
            rt->_sizeDelta = size;
            rt->SetLocalScale(Vector3(scale));
            rt->SetLocalRotation(QuaternionIdentity());
        },
        center);
}

std::vector<Canvas*> Canvas::RootCanvasesInDrawOrder() {
    // The loop below dereferences each entry unchecked, so dead references must go first.
    Prune();
    std::vector<Canvas*> out;
    for (const auto& c : LiveCanvases())
        if (c->isActiveAndEnabled() && c->isRootCanvas()) out.push_back(c.get());
    // Stable, so ties stay in the order they became live: A, B, C with orders 1, 0, 1 come out as
    // B, A, C.
    std::stable_sort(out.begin(), out.end(),
                     [](Canvas* a, Canvas* b) { return a->_sortingOrder < b->_sortingOrder; });
    return out;
}

void Canvas::RefreshAll() {
    // By index: a refresh never changes liveness, but a list that grew stays safe to walk.
    // Once a frame: a canvas leaves the list as it stops being live, and one gone without
    // that is passed over here, so the list is not pruned first.
    auto& list = LiveCanvases();
    for (std::size_t i = 0; i < list.size(); ++i)
        if (Canvas* c = list[i].get()) c->RefreshLayout();
}

void Canvas::OnBecameLive() {
    LiveCanvases().emplace_back(this);
    RefreshLayout();
}

void Canvas::OnStoppedLive() {
    auto& list = LiveCanvases();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [this](const Ref<Canvas>& c) { return !c || c.get() == this; }),
               list.end());
}

void Canvas::Describe(TypeBuilder<Canvas>& t) {
    t.Field("renderMode", &Canvas::_renderMode)
        .Field("worldCamera", &Canvas::_worldCamera)
        .Field("sortingOrder", &Canvas::_sortingOrder);
}

}  // namespace engine
