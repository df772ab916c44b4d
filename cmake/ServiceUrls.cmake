# Base addresses of the maker's services, fixed at build time. Each can be replaced at run time
# by the environment variable of the same name (see app/shared/api/service_urls.h).
set(QUELVO_API_URL "https://conta.quelvo.com.br/public/api/" CACHE STRING "Account service")
set(BASE_CENTRALIZADA_API_URL "https://nuvem.quelvo.com.br/api/" CACHE STRING "Cloud synchronisation service")
set(CATALOGO_ONLINE_API_URL "https://catalogo.quelvo.com.br/api/" CACHE STRING "Online catalogue service")
set(ORDEM_PAGAMENTO_URL "https://pagamentos.quelvo.com.br/api" CACHE STRING "Payment-order service")
set(WEBSOCKET_PAGAMENTO_URL "https://pagamentos.quelvo.com.br/pagamento" CACHE STRING "Real-time payment hub")
set(PORTAL_URL "https://portal.quelvo.com.br/" CACHE STRING "Partner portal")
set(CONTA_DIGITAL_URL "https://contadigital.quelvo.com.br/" CACHE STRING "Digital-account service")
set(VINCULACAO_API_URL "https://vinculacao.quelvo.com.br/api/" CACHE STRING "Device-linking service")
set(CONSULTA_CEP_API_URL "https://cep.quelvo.com.br/ceps/" CACHE STRING "Postal-code lookup service")
set(PRODUTO_API_URL "https://produtos.quelvo.com.br/api/" CACHE STRING "Product-lookup service")
set(COLETA_DADOS_API_URL "https://coleta.quelvo.com.br/api/" CACHE STRING "Usage and error analytics service")
set(HISTORICO_VERSOES_API_URL "https://versoes.quelvo.com.br/" CACHE STRING "Version-history service")
# A host, not an address: each shop's digital menu is https://<its subdomain>.<host>/.
set(MENU_DIGITAL_HOST "menu.quelvo.com.br" CACHE STRING "Digital-menu host")

set(_service_url_definitions)
foreach(_name QUELVO_API_URL BASE_CENTRALIZADA_API_URL CATALOGO_ONLINE_API_URL ORDEM_PAGAMENTO_URL
              WEBSOCKET_PAGAMENTO_URL PORTAL_URL CONTA_DIGITAL_URL VINCULACAO_API_URL CONSULTA_CEP_API_URL
              PRODUTO_API_URL COLETA_DADOS_API_URL HISTORICO_VERSOES_API_URL MENU_DIGITAL_HOST)
  list(APPEND _service_url_definitions "${_name}_DEFAULT=\"${${_name}}\"")
endforeach()
# Only the one file that reads them gets the definitions, so changing an address rebuilds one file.
set_source_files_properties(${CMAKE_SOURCE_DIR}/app/shared/api/service_urls.cpp
  DIRECTORY ${CMAKE_SOURCE_DIR}/app
  PROPERTIES COMPILE_DEFINITIONS "${_service_url_definitions}"
             SKIP_PRECOMPILE_HEADERS ON)
