// The map page the program shows in its embedded browser: a small self-contained
// page (no outside map provider) that draws the service areas' buildings, marks the
// store and the customer, and offers the script functions the program calls.

#include "agency_state.h"
#include "public_services.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

namespace {

const char *kPage = R"HTML(<!DOCTYPE html>
<html lang="ko"><head><meta charset="utf-8"><title></title>
<style>html,body{margin:0;height:100%;overflow:hidden;background:#eef2e6;font:12px sans-serif}
canvas{display:block;cursor:move}</style></head>
<body><canvas id="map"></canvas>
<script>
var LOTS = __LOTS__;
var view = { lat: __LAT__, lng: __LNG__, zoom: 16 };
var markers = {};
var canvas = document.getElementById('map'), ctx = canvas.getContext('2d');

function metresPerPixel() { return 156543.03 * Math.cos(view.lat * Math.PI / 180) / Math.pow(2, view.zoom); }
function toScreen(lat, lng) {
  var m = metresPerPixel();
  return { x: canvas.width / 2 + (lng - view.lng) * 111320 * Math.cos(view.lat * Math.PI / 180) / m,
           y: canvas.height / 2 - (lat - view.lat) * 110540 / m };
}
function draw() {
  canvas.width = window.innerWidth; canvas.height = window.innerHeight;
  ctx.fillStyle = '#eef2e6'; ctx.fillRect(0, 0, canvas.width, canvas.height);
  ctx.fillStyle = '#9aa6b2';
  LOTS.forEach(function (l) { var p = toScreen(l.lat, l.lng); ctx.fillRect(p.x - 2, p.y - 2, 4, 4); });
  Object.keys(markers).forEach(function (k) {
    var mk = markers[k], p = toScreen(mk.lat, mk.lng);
    ctx.fillStyle = k === '0' ? '#1f5fbf' : '#d0312d';
    ctx.beginPath(); ctx.arc(p.x, p.y, 7, 0, 2 * Math.PI); ctx.fill();
    ctx.fillStyle = '#000'; ctx.fillText(k === '0' ? '업소' : '고객', p.x + 9, p.y + 4);
  });
  ctx.strokeStyle = '#333'; ctx.beginPath();
  ctx.moveTo(canvas.width / 2 - 6, canvas.height / 2); ctx.lineTo(canvas.width / 2 + 6, canvas.height / 2);
  ctx.moveTo(canvas.width / 2, canvas.height / 2 - 6); ctx.lineTo(canvas.width / 2, canvas.height / 2 + 6);
  ctx.stroke();
}
function addMarker(lat, lng, shown, kind) {
  markers[String(kind)] = { lat: parseFloat(lat), lng: parseFloat(lng) }; draw();
}
function centerHouse(lat, lng) { view.lat = parseFloat(lat); view.lng = parseFloat(lng); draw(); }
function _zoomIn() { if (view.zoom > 10) view.zoom--; draw(); }
function _zoomOut() { if (view.zoom < 19) view.zoom++; draw(); }
// The address of the lot nearest the map's centre (within 300 m), as one line of nine
// "|"-separated fields in the document title; an empty title when there is none.
function coordsToAddr() {
  var best = null, bestD = 300;
  LOTS.forEach(function (l) {
    var dy = (l.lat - view.lat) * 110540, dx = (l.lng - view.lng) * 111320 * Math.cos(view.lat * Math.PI / 180);
    var d = Math.sqrt(dx * dx + dy * dy);
    if (d < bestD) { bestD = d; best = l; }
  });
  document.title = best ? [best.a, best.s, best.m, best.b, best.r, best.n, '0', view.lat.toFixed(6),
                           view.lng.toFixed(6)].join('|') : '';
}
var drag = null;
canvas.addEventListener('mousedown', function (e) { drag = { x: e.clientX, y: e.clientY }; });
window.addEventListener('mouseup', function () { drag = null; });
window.addEventListener('mousemove', function (e) {
  if (!drag) return;
  var m = metresPerPixel();
  view.lng -= (e.clientX - drag.x) * m / (111320 * Math.cos(view.lat * Math.PI / 180));
  view.lat += (e.clientY - drag.y) * m / 110540;
  drag = { x: e.clientX, y: e.clientY }; draw();
});
window.addEventListener('resize', draw);
draw();
</script></body></html>
)HTML";

} // namespace

WebReply PublicServices::mapPage() const {
    const SeedData &seed = state_.seed();
    QJsonArray lots;
    QStringList seen;
    for (const Lot &l : seed.lots) {
        const Area *a = seed.areaByCode(l.areaCode);
        const QString full = a->text() + QLatin1Char(' ') + l.bunji;
        if (seen.contains(full))
            continue;
        seen << full;
        const QStringList nums = l.bunji.split(QLatin1Char('-'));
        lots.append(QJsonObject{{QStringLiteral("a"), full},
                                {QStringLiteral("s"), QStringLiteral("N")},
                                {QStringLiteral("m"), nums.value(0)},
                                {QStringLiteral("b"), nums.value(1, QStringLiteral("0"))},
                                {QStringLiteral("r"), l.road},
                                {QStringLiteral("n"), l.buildingNo},
                                {QStringLiteral("lat"), l.lat},
                                {QStringLiteral("lng"), l.lng}});
    }
    const Area &home = seed.areas.first();
    QString page = QString::fromUtf8(kPage);
    page.replace(QStringLiteral("__LOTS__"), QString::fromUtf8(QJsonDocument(lots).toJson(QJsonDocument::Compact)));
    page.replace(QStringLiteral("__LAT__"), QString::number(home.lat, 'f', 6));
    page.replace(QStringLiteral("__LNG__"), QString::number(home.lng, 'f', 6));
    return WebReply::text(page.toUtf8(), "text/html; charset=utf-8");
}
