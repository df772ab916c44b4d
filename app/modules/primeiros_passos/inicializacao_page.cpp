/*
 * Builds the start-up screen and then opens the database, reporting the outcome in the status
 * label. The constructor only lays out the widgets and queues start, which does the opening.
 */
#include "modules/primeiros_passos/inicializacao_page.h"

#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QVBoxLayout>

#include "shared/services/logger.h"
#include "shared/sqflite/sqflite_helper.h"

InicializacaoPage::InicializacaoPage(QWidget* parent) : QWidget(parent)
{
    setProperty("page", true);
    setObjectName(QStringLiteral("inicializacaoPage"));
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    auto* title = new QLabel(QStringLiteral("Tarmelo"), this);
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("font-size: 28px; font-weight: 600;"));
    auto* bar = new QProgressBar(this);
    // An equal minimum and maximum make Qt show a busy indicator instead of a percentage, as the
    // length of the opening is not known.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedWidth(240);
    bar->setMaximumHeight(6);
    status_ = new QLabel(QStringLiteral("Iniciando o sistema..."), this);
    status_->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    layout->addSpacing(16);
    layout->addWidget(bar, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    layout->addWidget(status_);
    layout->addStretch();
    // A zero timer runs start from the event loop, after the constructor has returned. With this
    // as the context object, the call is dropped if the page is destroyed first.
    QTimer::singleShot(0, this, &InicializacaoPage::start);
}

QString InicializacaoPage::statusText() const { return status_->text(); }

void InicializacaoPage::start()
{
    try {
        SQFLiteHelper::getDb();
        status_->setText(QStringLiteral("Banco de dados pronto."));
    } catch (const std::exception& e) {
        // The exception stops here: it is logged, and the page stays open with its message.
        Logger::saveLogFile(e, Logger::currentStackTrace());
        status_->setText(QStringLiteral("Falha ao abrir o banco de dados: %1").arg(QString::fromUtf8(e.what())));
    }
}
