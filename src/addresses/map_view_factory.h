#pragma once
// What the map's engine module gives the program: a way to make the map view. The module
// (src/map, the only code that links the browser engine) is loaded when the map is first
// switched on, so a start without the map never loads the engine's libraries.

#include "addresses/map_view.h"

#include <QtPlugin>

#include <memory>

class MapViewFactory {
public:
    virtual ~MapViewFactory() = default;
    // A new map view, its widget a child of `parent`.
    virtual std::unique_ptr<MapView> createMapView(QWidget *parent) = 0;
};

#define QUENBYPC_MAP_VIEW_FACTORY_IID "org.quenbypc.MapViewFactory/1"
Q_DECLARE_INTERFACE(MapViewFactory, QUENBYPC_MAP_VIEW_FACTORY_IID)
