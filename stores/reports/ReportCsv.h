#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace quendrix {

struct ReportTable;

// One cell as a CSV field. Numbers are plain (7.5, no grouping, a point for
// the decimals), dates ISO (2026-01-15), times local ISO with milliseconds.
// A text that begins with = + - @, a tab or a carriage return gets a leading
// apostrophe, so no spreadsheet takes it for a formula; a field with a
// comma, a quote or a line break is quoted, its quotes doubled (RFC 4180).
QString csvField(const QVariant& cell);

// The table as a CSV file: UTF-8 with a byte order mark (spreadsheets then
// read Arabic right), the headers first, every record ended by CR LF.
QByteArray toCsv(const ReportTable& table);

// Saves the table's CSV under localPath whole or not at all (an old file of
// that name stays as it was on failure). Returns the error text, naming
// shownPath; empty when saved.
QString saveCsv(const ReportTable& table, const QString& localPath, const QString& shownPath);

} // namespace quendrix
