// The map page the program shows in its embedded browser. It draws the seeded service
// areas without any outside map provider: Leaflet (served from the installed package)
// with the areas' streets and buildings as vector shapes, no tiles. It marks the store
// and the customer and offers the script functions the program calls. Without Leaflet
// the functions still work and the page says that the map cannot be drawn.

#include "agency_state.h"
#include "public_services.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace {

// Where Debian's libjs-leaflet puts the library.
const QString kLeafletDir = QStringLiteral("/usr/share/javascript/leaflet");

// Template for the map page. mapPage replaces __LOTS__, __AREAS__, __LAT__ and __LNG__ with JSON
// and numbers, and the page loads Leaflet from the /api/daum/leaflet/ paths. Each area gets 19
// side streets each way at half-step offsets and up to four named roads: index 0 horizontal at
// -4.5 steps, 1 vertical at -1.5, 2 horizontal at +1.5, 3 vertical at +4.5. addMarker stores
// positions even without a map, so markerAt still answers. _zoomIn lowers the zoom by one, to no
// less than 12, and _zoomOut raises it, to no more than 20.
const char *kPage = R"HTML(<!DOCTYPE html>
<html lang="ko"><head><meta charset="utf-8"><title></title>
<link rel="stylesheet" href="/api/daum/leaflet/leaflet.css">
<style>
html,body,#map{margin:0;height:100%;width:100%;overflow:hidden;font:12px sans-serif}
#map{background:#eef2e6}
#cross{position:absolute;left:50%;top:50%;width:16px;height:16px;margin:-8px 0 0 -8px;z-index:1000;
  pointer-events:none;background:linear-gradient(#333,#333) center/2px 100% no-repeat,
  linear-gradient(#333,#333) center/100% 2px no-repeat}
#nomap{position:absolute;left:8px;top:8px;z-index:1001;color:#a00}
.lbl{background:rgba(255,255,255,.8);border:0;box-shadow:none;padding:0 2px;font-size:11px}
</style>
<script src="/api/daum/leaflet/leaflet.js"></script></head>
<body><div id="map"></div><div id="cross"></div>
<script>
var LOTS = __LOTS__;
var AREAS = __AREAS__;
var STEP = 0.0006; // the seeded lots lie on a grid of this many degrees
var centre = { lat: __LAT__, lng: __LNG__ }, zoom = 16;
var markers = {};
var map = null;
if (typeof L !== 'undefined') {
  map = L.map('map', { zoomControl: false, attributionControl: false, minZoom: 12, maxZoom: 20,
                       zoomSnap: 1, inertia: false }).setView([centre.lat, centre.lng], zoom);
  AREAS.forEach(function (a) {
    // Side streets between the rows and columns of lots, the area's named roads through them.
    for (var k = -9; k <= 9; k += 1) {
      var la = a.lat + (k + 0.5) * STEP, ln = a.lng + (k + 0.5) * STEP;
      L.polyline([[la, a.lng - 11 * STEP], [la, a.lng + 11 * STEP]], { color: '#ffffff', weight: 4 }).addTo(map);
      L.polyline([[a.lat - 9 * STEP, ln], [a.lat + 9 * STEP, ln]], { color: '#ffffff', weight: 4 }).addTo(map);
    }
    a.roads.forEach(function (r, i) {
      var line = i % 2 === 0
        ? [[a.lat + (i - 1.5) * 3 * STEP, a.lng - 11 * STEP], [a.lat + (i - 1.5) * 3 * STEP, a.lng + 11 * STEP]]
        : [[a.lat - 9 * STEP, a.lng + (i - 1.5) * 3 * STEP], [a.lat + 9 * STEP, a.lng + (i - 1.5) * 3 * STEP]];
      L.polyline(line, { color: '#f5c542', weight: 8 }).bindTooltip(r, { permanent: true, className: 'lbl' })
        .addTo(map);
    });
    L.marker([a.lat + 9.5 * STEP, a.lng], { opacity: 0, interactive: false })
      .bindTooltip(a.name, { permanent: true, className: 'lbl', direction: 'top' }).addTo(map);
  });
  LOTS.forEach(function (l) {
    var d = 0.00016;
    L.rectangle([[l.lat - d, l.lng - d * 1.3], [l.lat + d, l.lng + d * 1.3]],
                 { color: '#8a94a0', weight: 1, fillColor: '#c9ced6', fillOpacity: 1 })
      .bindTooltip(l.name + ' (' + l.f + ')').addTo(map);
  });
  map.on('move', function () { var c = map.getCenter(); centre = { lat: c.lat, lng: c.lng }; });
  // The map is dragged with either mouse button: the right one pans it by hand.
  var rdrag = null, box = document.getElementById('map');
  box.addEventListener('contextmenu', function (e) { e.preventDefault(); });
  box.addEventListener('mousedown', function (e) { if (e.button === 2) rdrag = { x: e.clientX, y: e.clientY }; });
  window.addEventListener('mouseup', function () { rdrag = null; });
  window.addEventListener('mousemove', function (e) {
    if (!rdrag) return;
    map.panBy([rdrag.x - e.clientX, rdrag.y - e.clientY], { animate: false });
    rdrag = { x: e.clientX, y: e.clientY };
  });
} else {
  var note = document.createElement('div'); note.id = 'nomap';
  note.textContent = '지도 라이브러리(Leaflet)를 찾을 수 없어 지도를 그리지 못했습니다.';
  document.body.appendChild(note);
}

// kind '0' the store, '1' the customer.
function addMarker(lat, lng, shown, kind) {
  var k = String(kind), pos = [parseFloat(lat), parseFloat(lng)];
  if (markers[k] && markers[k].layer) markers[k].layer.remove();
  markers[k] = { lat: pos[0], lng: pos[1], layer: null };
  if (!map || String(shown) !== '1') return;
  markers[k].layer = L.circleMarker(pos, { radius: 9, weight: 3, color: '#ffffff', fillOpacity: 1,
                                           fillColor: k === '0' ? '#1f5fbf' : '#d0312d' })
    .bindTooltip(k === '0' ? '업소' : '고객', { permanent: true, direction: 'right', className: 'lbl' })
    .addTo(map);
}
function centerHouse(lat, lng) {
  centre = { lat: parseFloat(lat), lng: parseFloat(lng) };
  if (map) { map.invalidateSize(false); map.setView([centre.lat, centre.lng], map.getZoom(), { animate: false }); }
}
// The buttons "-" and "+" of the program: a step out and a step in.
function _zoomIn() { zoom = Math.max(12, zoom - 1); if (map) map.setZoom(map.getZoom() - 1, { animate: false }); }
function _zoomOut() { zoom = Math.min(20, zoom + 1); if (map) map.setZoom(map.getZoom() + 1, { animate: false }); }
// The address of the lot nearest the map's centre (within 500 m) as one line of nine
// "|"-separated fields in the document title; an empty title when there is none.
function coordsToAddr() {
  var best = null, bestD = 500, c = map ? map.getCenter() : centre;
  LOTS.forEach(function (l) {
    var dy = (l.lat - c.lat) * 110540, dx = (l.lng - c.lng) * 111320 * Math.cos(c.lat * Math.PI / 180);
    var d = Math.sqrt(dx * dx + dy * dy);
    if (d < bestD) { bestD = d; best = l; }
  });
  if (!best) { document.title = ''; return; }
  var lot = (best.s === 'Y' ? '산 ' : '') + best.m + (parseInt(best.b, 10) > 0 ? '-' + best.b : '');
  document.title = [best.a + ' ' + lot, best.s, best.m, best.b, best.r, best.n, '0',
                    c.lat.toFixed(6), c.lng.toFixed(6)].join('|');
}
// For a look from outside: where the markers are.
function markerAt(kind) { var m = markers[String(kind)]; return m ? [m.lat, m.lng] : null; }
</script></body></html>
)HTML";

} // namespace

// Fills the page template from the seed data: one JSON object per lot and one per area, centred on
// the first area.
WebReply PublicServices::mapPage() const {
    const SeedData &seed = state_.seed();
    QJsonArray lots;
    for (const Lot &l : seed.lots) {
        const Area *a = seed.areaByCode(l.areaCode);
        // A lot whose area code matches no area is left off the map.
        if (!a)
            continue;
        // "12-3" splits into main number "12" and sub number "3"; a plain "12" gets "0", so
        // coordsToAddr adds no "-" part.
        const QStringList nums = l.bunji.split(QLatin1Char('-'));
        // The short keys are the ones the page script reads: "f" and "name" for tooltips, and "a",
        // "s", "m", "b", "r" and "n" for the fields coordsToAddr puts in the title. "s" is always
        // "N", so no mountain-lot prefix is ever added.
        lots.append(QJsonObject{{QStringLiteral("f"), a->text() + QLatin1Char(' ') + l.bunji},
                                {QStringLiteral("a"), a->text()},
                                {QStringLiteral("s"), QStringLiteral("N")},
                                {QStringLiteral("m"), nums.value(0)},
                                {QStringLiteral("b"), nums.value(1, QStringLiteral("0"))},
                                {QStringLiteral("r"), l.road},
                                {QStringLiteral("n"), l.buildingNo},
                                {QStringLiteral("name"), l.daddr},
                                {QStringLiteral("lat"), l.lat},
                                {QStringLiteral("lng"), l.lng}});
    }
    // The areas' named roads: those their lots lie on.
    QJsonArray areas;
    // Road names are collected in first-seen order without repeats, and at most four per area are
    // sent.
    for (const Area &a : seed.areas) {
        QStringList roads;
        for (const Lot &l : seed.lots)
            if (l.areaCode == a.code && !roads.contains(l.road))
                roads << l.road;
        areas.append(QJsonObject{{QStringLiteral("name"), a.text()},
                                 {QStringLiteral("lat"), a.lat},
                                 {QStringLiteral("lng"), a.lng},
                                 {QStringLiteral("roads"), QJsonArray::fromStringList(roads.mid(0, 4))}});
    }
    // Requires at least one seeded area; its position becomes the page's initial centre.
    const Area &home = seed.areas.first();
    QString page = QString::fromUtf8(kPage);
    // The compact JSON is pasted straight into the script as array literals.
    page.replace(QStringLiteral("__LOTS__"), QString::fromUtf8(QJsonDocument(lots).toJson(QJsonDocument::Compact)));
    page.replace(QStringLiteral("__AREAS__"), QString::fromUtf8(QJsonDocument(areas).toJson(QJsonDocument::Compact)));
    // Six decimals, the same precision coordsToAddr writes back.
    page.replace(QStringLiteral("__LAT__"), QString::number(home.lat, 'f', 6));
    page.replace(QStringLiteral("__LNG__"), QString::number(home.lng, 'f', 6));
    return WebReply::text(page.toUtf8(), "text/html; charset=utf-8");
}

// Serves a Leaflet file from the system package directory, or a 404 plain-text reply when it
// cannot be opened.
WebReply PublicServices::leafletFile(const QString &path) {
    // fileName drops every directory part, so only a file lying directly in kLeafletDir can be
    // opened: "/api/daum/leaflet/leaflet.js" becomes "leaflet.js".
    const QString name = QFileInfo(path).fileName(); // "leaflet.js" or "leaflet.css" only
    QFile file(kLeafletDir + QLatin1Char('/') + name);
    if (!file.open(QIODevice::ReadOnly))
        return WebReply::text("not installed: libjs-leaflet", "text/plain; charset=utf-8", 404);
    // Any name not ending in ".css" is served as JavaScript.
    const QByteArray type = name.endsWith(QLatin1String(".css")) ? "text/css; charset=utf-8"
                                                                  : "application/javascript; charset=utf-8";
    return WebReply::text(file.readAll(), type);
}
