// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - rows of comma-separated values as RFC 4180 has them, for the
// reports that programs read (--format csv).
#pragma once

#include <QString>
#include <QStringList>

namespace vorlix::cli {

// A field as it stands in a row: quoted, with its quotes doubled, when it
// holds a comma, a double quote, a carriage return or a line feed; as it
// is otherwise.
QString CsvField(const QString &field);

// One record: the fields joined by commas, ended by CR LF.
QString CsvRecord(const QStringList &fields);

} // namespace vorlix::cli
