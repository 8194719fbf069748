#pragma once
// What the program learns about the PC: its addresses and the files of a folder.

#include <QString>
#include <QStringList>

// The PC's IPv4 addresses as dotted text, those of its network interfaces that are up
// and not loopback first; 127.0.0.1 only when there is no other.
QStringList LocalAddresses();

// Appends to `list` the names of the files in `folder` matching `mask` (wildcards, not
// case-sensitive), and of its subfolders when `recursive`. With `withFolder` each
// entry is the full path, else the file name alone. Entries are added sorted.
void FindFiles(const QString &folder, const QString &mask, QStringList &list,
               bool withFolder, bool recursive);
