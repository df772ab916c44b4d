#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QString>
#include <QWidget>

class DropDownButtonWidget;
class QLineEdit;

// A device of the company as the choice shows it.
struct DispositivoOpcao {
    QString idDispositivo;
    std::optional<QString> nome;
};

struct ListDevicesOptions {
    bool visible = true;
    std::optional<QString> selecionado;
    std::vector<DispositivoOpcao> dispositivos;
    // Without it the choice cannot be changed.
    std::function<void(const QString&)> onChanged;
    // This installation's device id, read once.
    std::optional<QString> meuDispositivo;
};

// "Dispositivo que receberá os pedidos": the device that fetches the outside orders.
class ListDevicesWidget : public QWidget {
    Q_OBJECT
public:
    using Options = ListDevicesOptions;
    explicit ListDevicesWidget(Options options, QWidget* parent = nullptr);
    void setDispositivos(std::vector<DispositivoOpcao> dispositivos, std::optional<QString> selecionado);
    DropDownButtonWidget* dropDown() const { return dropDown_; }
    // Drawn active only with two devices or more.
    bool ativo() const;
    static QString textoDe(const DispositivoOpcao& d, const std::optional<QString>& meu);

private:
    void preencher();
    Options options_;
    DropDownButtonWidget* dropDown_ = nullptr;
};

// The domain suggestions under an e-mail field.
class ListaEmailsWidget : public QWidget {
    Q_OBJECT
public:
    ListaEmailsWidget(QLineEdit* edit, std::function<void()> onAfterPressed, QWidget* parent = nullptr);
    static const QStringList& sufixos();
    // The text with the last listed suffix found in it replaced (its first occurrence), or
    // with `sufixo` appended.
    static QString aplicar(const QString& text, const QString& sufixo);
    void escolher(const QString& sufixo);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QLineEdit* edit_;
    std::function<void()> onAfterPressed_;
};

ListaEmailsWidget* listaEmailsWidget(QLineEdit* edit, std::function<void()> onAfterPressed = {},
                                     QWidget* parent = nullptr);
