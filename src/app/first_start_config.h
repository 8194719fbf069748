#pragma once
// The configuration of the agency's servers at a store's first start: whether the working
// folder has one, and reading the two things a store can give instead, the file the agency
// hands out (quenbypc.conf, INI) or the order server's address typed in.

#include "core/config.h"

#include <QString>

#include <optional>

// The configuration names the agency's order server.
bool HasAgencyServers(const Config &config);

// The agency's file: an INI that names the order server. A relative CA file is taken
// beside the file and must be there. nullopt with a Korean `error` otherwise.
std::optional<Config> ReadHandedConfig(const QString &file, QString *error);

// A configuration for a typed "host" or "host:port" of the order server (plain HTTP; the
// agency's other servers on the same host). nullopt with a Korean `error` for a text that is
// not a host name or address with an optional port.
std::optional<Config> ConfigForOrderServer(const QString &text, QString *error);

// Saves `config` as quenbypc.conf of the working folder, owner-only; its CA file is copied
// beside it first, so the configuration does not depend on where the handed file was.
bool SaveFirstConfig(Config config, QString *error);
