/*
 * Lists the machine's IPv4 addresses and collects matching file names from a folder.
 */
#include "core/machine_info.h"


#include <QDirIterator>
#include <QNetworkInterface>

QStringList LocalAddresses() {
    // Addresses go into two lists so that non-loopback ones come first in the result, whatever
    // order the interfaces are reported in.
    QStringList outside;
    QStringList loopback;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : interfaces) {
        if (!iface.flags().testFlag(QNetworkInterface::IsUp))
            continue;
        const bool isLoopback = iface.flags().testFlag(QNetworkInterface::IsLoopBack);
        for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
            // An address counts as loopback when either its interface is flagged so or the address
            // itself is.
            const QHostAddress ip = entry.ip();
            if (ip.protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            (isLoopback || ip.isLoopback() ? loopback : outside).append(ip.toString());
        }
    }
    outside.removeDuplicates();
    loopback.removeDuplicates();
    return outside + loopback;
}

void FindFiles(const QString &folder, const QString &mask, QStringList &list,
               bool withFolder, bool recursive) {
    // "*.*" means every file, as on the desktop, including names without a point.
    const QString pattern =
        (mask.isEmpty() || mask == QLatin1String("*.*")) ? QStringLiteral("*") : mask;
    QDirIterator it(folder, QStringList{pattern}, QDir::Files | QDir::Hidden,
                    recursive ? QDirIterator::Subdirectories : QDirIterator::NoIteratorFlags);
    // Sorted per call before appending, so entries already in list stay ahead of the new ones and
    // are not sorted with them.
    QStringList found;
    while (it.hasNext()) {
        it.next();
        found.append(withFolder ? it.filePath() : it.fileName());
    }
    found.sort();
    list.append(found);
}
