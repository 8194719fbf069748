/*
 * Makes a new WebEngineMapView, owned by the caller, each time it is asked.
 */
#include "map/map_view_module.h"

#include "map/webengine_map_view.h"

std::unique_ptr<MapView> MapViewModule::createMapView(QWidget *parent) {
    return std::make_unique<WebEngineMapView>(parent);
}
