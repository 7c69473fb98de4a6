// The stand-in web service as a program: listens on loopback and serves until it is stopped.
//   WrenloServiceStandIn [--port N] [--users-file FILE]... [--answer-prompt PROMPT --answer-script SCRIPT]...
// The users' keys come in a file, one KEY[=BALANCE] a line, never on the command line, where every user
// of the machine could read them.
#include "StandIns/WrenloService/WrenloService.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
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
        else if (arguments[i] == QLatin1String("--users-file"))
        {
            QFile users(arguments[i + 1]);
            if (!users.open(QIODevice::ReadOnly | QIODevice::Text))
            {
                QTextStream(stderr) << "Cannot read the users file " << users.fileName() << Qt::endl;
                return 1;
            }
            while (!users.atEnd())
            {
                const QString line = QString::fromUtf8(users.readLine()).trimmed();
                if (line.isEmpty())
                    continue;
                const qsizetype equals = line.indexOf('=');
                service.AddUser(line.left(equals), equals < 0 ? 100.0 : line.mid(equals + 1).toDouble());
            }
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
