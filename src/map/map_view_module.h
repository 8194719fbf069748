#pragma once
// The map's engine module as the program loads it with QPluginLoader: it makes the
// WebEngineMapView behind the MapView interface.

#include "addresses/map_view_factory.h"

#include <QObject>

class MapViewModule : public QObject, public MapViewFactory {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QUENBYPC_MAP_VIEW_FACTORY_IID)
    Q_INTERFACES(MapViewFactory)
public:
    using QObject::QObject;
    std::unique_ptr<MapView> createMapView(QWidget *parent) override;
};
