// Linked into every test: our texts are installed as a program's main()
// installs them, from the environment (CTest sets LANGUAGE=ar, the programs'
// own language), before any test builds a window or reads a text. Qt's own
// texts stay English: a program reads its command line before it installs a
// language, so the tests of CommandLine see Qt's parser errors in English.
#include "Language.h"

namespace {
void installTestLanguage()
{
    quendrix::installLanguage(
        *QCoreApplication::instance(),
        quendrix::chooseLanguage({}, QProcessEnvironment::systemEnvironment()), false);
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(installTestLanguage)
