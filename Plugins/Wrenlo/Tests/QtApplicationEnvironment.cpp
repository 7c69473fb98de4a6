// One Qt application object for the whole test program, made before the first test. The window's tests
// (built with TALVOR_TESTS_NEED_WIDGETS) need a QApplication, so no test may make a plain
// QCoreApplication first; the core's tests have a QCoreApplication and need no widget library.
#include <QtCore/QCoreApplication>
#include <QtCore/QtGlobal>
#ifdef TALVOR_TESTS_NEED_WIDGETS
#include <QtWidgets/QApplication>
#endif

#include <gtest/gtest.h>

namespace
{

class QtApplicationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        if (QCoreApplication::instance())
            return;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "WrenloTests";
        static char* argv[] = {name, nullptr};
#ifdef TALVOR_TESTS_NEED_WIDGETS
        new QApplication(argc, argv);
#else
        new QCoreApplication(argc, argv);
#endif
    }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

} // namespace
