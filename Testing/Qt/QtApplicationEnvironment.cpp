// One Qt application object for the whole test program, made before the first test; a test program gets
// it with QT_APPLICATION of talvor_add_test_executable, which defines the macros below. Tests of widgets
// (TALVOR_QT_APPLICATION_WIDGETS) need a QApplication, so no test may make a plain QCoreApplication first;
// the others have a QCoreApplication and need no widget library. Started by hand, outside CTest, the
// program runs on the platform CTest would give it.
#include <QtCore/QCoreApplication>
#include <QtCore/QtGlobal>
#ifdef TALVOR_QT_APPLICATION_WIDGETS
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
            qputenv("QT_QPA_PLATFORM", TALVOR_QT_APPLICATION_PLATFORM);
        static int argc = 1;
        static char name[] = TALVOR_QT_APPLICATION_NAME;
        static char* argv[] = {name, nullptr};
#ifdef TALVOR_QT_APPLICATION_WIDGETS
        new QApplication(argc, argv);
#else
        new QCoreApplication(argc, argv);
#endif
    }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

} // namespace
