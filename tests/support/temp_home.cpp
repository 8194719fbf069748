/*
 * Points QUENBYPC_HOME at a temporary folder for the object's lifetime, then restores the earlier
 * value or unsets it.
 */
#include "support/temp_home.h"

TempHome::TempHome() {
    hadPrevious_ = qEnvironmentVariableIsSet("QUENBYPC_HOME");
    previous_ = qgetenv("QUENBYPC_HOME");
    qputenv("QUENBYPC_HOME", dir_.path().toLocal8Bit());
}

TempHome::~TempHome() {
    if (hadPrevious_)
        qputenv("QUENBYPC_HOME", previous_);
    else
        qunsetenv("QUENBYPC_HOME");
}
