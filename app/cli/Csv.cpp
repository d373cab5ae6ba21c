// SPDX-License-Identifier: GPL-3.0-or-later
// Vorlix - rows of comma-separated values.
#include "Csv.h"

namespace vorlix::cli {

// Builds CSV rows: CsvRecord passes each value through CsvField, which quotes just those that
// would otherwise break the row.
QString CsvField(const QString &field) {
    if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"')) &&
        !field.contains(QLatin1Char('\r')) && !field.contains(QLatin1Char('\n'))) {
        return field;
    }
    QString quoted = field;
    // Doubling comes before the outer quotes are added, or those would be doubled too: a"b becomes
    // "a""b".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString CsvRecord(const QStringList &fields) {
    QString record;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) {
            record += QLatin1Char(',');
        }
        record += CsvField(fields[i]);
    }
    return record + QStringLiteral("\r\n");
}

} // namespace vorlix::cli
