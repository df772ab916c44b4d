// One window with a line of text, ending at its first frame: the floor of any Qt start.
#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QMainWindow>
#include <QTimer>

namespace {

class SairAoPintar : public QObject {
protected:
    bool eventFilter(QObject* alvo, QEvent* e) override
    {
        if (e->type() == QEvent::Paint) {
            alvo->removeEventFilter(this);
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        }
        return false;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow janela;
    auto* texto = new QLabel(QStringLiteral("Quelvo Vendas"));
    janela.setCentralWidget(texto);
    SairAoPintar sair;
    texto->installEventFilter(&sair);
    janela.resize(1280, 720);
    janela.show();
    return QApplication::exec();
}
