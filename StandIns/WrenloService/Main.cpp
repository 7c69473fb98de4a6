// The stand-in web service as a program: listens on loopback and serves until it is stopped.
//   WrenloServiceStandIn [--port N] [--user KEY[=BALANCE]]... [--answer-prompt PROMPT --answer-script SCRIPT]...
#include "StandIns/WrenloService/WrenloService.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QStringList>
#include <QtCore/QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    Talvor::WrenloService service;

    quint16 port = 0;
    QString answerPrompt;
    const QStringList arguments = application.arguments();
    for (int i = 1; i + 1 < arguments.size(); i += 2)
    {
        if (arguments[i] == QLatin1String("--port"))
            port = static_cast<quint16>(arguments[i + 1].toUInt());
        else if (arguments[i] == QLatin1String("--user"))
        {
            const QStringList parts = arguments[i + 1].split('=');
            service.AddUser(parts[0], parts.size() > 1 ? parts[1].toDouble() : 100.0);
        }
        else if (arguments[i] == QLatin1String("--answer-prompt"))
            answerPrompt = arguments[i + 1];
        else if (arguments[i] == QLatin1String("--answer-script"))
            service.SetAnswer(answerPrompt, arguments[i + 1]);
    }

    QTextStream out(stdout);
    if (service.Listen(port) == 0)
    {
        QTextStream(stderr) << "Cannot listen on port " << port << Qt::endl;
        return 1;
    }
    out << "Listening on " << service.BaseUrl() << Qt::endl;
    return application.exec();
}
