#include <QApplication>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

// No test reaches a real server: every service address not set by the test itself points at a
// local port nobody listens on, also after a test that unset its own on leaving.
class OfflineServices : public ::testing::EmptyTestEventListener {
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        static const char* const names[] = {
            "QUELVO_API_URL",      "BASE_CENTRALIZADA_API_URL", "CATALOGO_ONLINE_API_URL", "ORDEM_PAGAMENTO_URL",
            "WEBSOCKET_PAGAMENTO_URL", "PORTAL_URL",            "CONTA_DIGITAL_URL",       "VINCULACAO_API_URL",
            "CONSULTA_CEP_API_URL", "PRODUTO_API_URL",          "COLETA_DADOS_API_URL",    "HISTORICO_VERSOES_API_URL",
        };
        for (const char* name : names)
            if (!qEnvironmentVariableIsSet(name)) qputenv(name, "http://127.0.0.1:9/");
    }
};

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleMock(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new OfflineServices);
    return RUN_ALL_TESTS();
}
