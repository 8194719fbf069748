#include "addresses/address_target.h"

QString OrderFieldName(OrderField field) {
    switch (field) {
    case OrderField::Addr1: return QStringLiteral("txt_addr1");
    case OrderField::Addr2: return QStringLiteral("txt_addr2");
    case OrderField::Addr3: return QStringLiteral("txt_addr3");
    case OrderField::RoadName: return QStringLiteral("edt_road_name");
    case OrderField::RoadNo: return QStringLiteral("edt_road_no");
    case OrderField::SearchJuso1: return QStringLiteral("edt_search_juso1");
    case OrderField::SearchJuso2: return QStringLiteral("edt_search_juso2");
    case OrderField::ChoDetail: return QStringLiteral("txt_cho_detail");
    }
    return {};
}
