// One Qt application object for the whole test program, made before the first test: the window's
// tests need a QApplication, so no test may make a plain QCoreApplication first.
#include <QtCore/QtGlobal>
#include <QtWidgets/QApplication>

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
        new QApplication(argc, argv);
    }
};

const auto* const environment = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

} // namespace
