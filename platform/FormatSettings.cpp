#include "platform/FormatSettings.h"

#include <QList>
#include <QLocale>
#include <QString>

TFormatSettings FormatSettings;

namespace {

// The user's locale for numbers. Qt reads the system locale once; on Unix the
// user's settings are the environment, read here again on every change.
QLocale UserNumberLocale() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
  for (const char* Variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
    const QString Name = qEnvironmentVariable(Variable);
    if (Name.isEmpty()) continue;
    if (Name == u"C" || Name == u"POSIX" || Name.startsWith(u"C.")) return QLocale::c();
    return QLocale(Name);
  }
#endif
  return QLocale::system();
}

}  // namespace

void ReadFormatSettings() {
  const QString Symbol = UserNumberLocale().decimalPoint();
  const QList<uint> CodePoints = Symbol.toUcs4();
  FormatSettings.DecimalSeparator = CodePoints.isEmpty() ? U'.' : char32_t{CodePoints.first()};
}
