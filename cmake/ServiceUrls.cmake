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
set(IFOOD_API_URL "https://merchant-api.ifood.com.br" CACHE STRING "Marketplace merchant API")
# A host, not an address: the only one whose sign-in page the marketplace's sign-in opens.
set(IFOOD_PORTAL_HOST "portal.ifood.com.br" CACHE STRING "Marketplace portal host")
# A host, not an address: each shop's digital menu is https://<its subdomain>.<host>/.
set(MENU_DIGITAL_HOST "menu.quelvo.com.br" CACHE STRING "Digital-menu host")
# A host, not an address: each shop's online catalogue is https://<its subdomain>.<host>/.
set(CATALOGO_ONLINE_HOST "catalogo.quelvo.com.br" CACHE STRING "Online-catalogue host")

# PAF-NFC-e (companies in SC): the namespace of the signed fiscal-menu files and the developer's
# registration as the registers carry it. Their release values come from the maintainers; without
# the namespace the fiscal menu refuses to generate files.
set(PAF_NFCE_NAMESPACE "" CACHE STRING "Namespace URI of the PAF-NFC-e fiscal-menu XML")
set(PAF_NFCE_DESENVOLVEDORA_CNPJ "" CACHE STRING "PAF-NFC-e developer CNPJ")
set(PAF_NFCE_DESENVOLVEDORA_IE "" CACHE STRING "PAF-NFC-e developer state registration")
set(PAF_NFCE_DESENVOLVEDORA_IM "" CACHE STRING "PAF-NFC-e developer municipal registration")
set(PAF_NFCE_DESENVOLVEDORA_RAZAO_SOCIAL "" CACHE STRING "PAF-NFC-e developer legal name")
set(PAF_NFCE_DESENVOLVEDORA_ENDERECO "" CACHE STRING "PAF-NFC-e developer street address")
set(PAF_NFCE_DESENVOLVEDORA_CONTATO "" CACHE STRING "PAF-NFC-e developer contact person")
set(PAF_NFCE_DESENVOLVEDORA_TELEFONE "" CACHE STRING "PAF-NFC-e developer telephone")

set(_service_url_definitions)
foreach(_name QUELVO_API_URL BASE_CENTRALIZADA_API_URL CATALOGO_ONLINE_API_URL ORDEM_PAGAMENTO_URL
              WEBSOCKET_PAGAMENTO_URL PORTAL_URL CONTA_DIGITAL_URL VINCULACAO_API_URL CONSULTA_CEP_API_URL
              PRODUTO_API_URL COLETA_DADOS_API_URL HISTORICO_VERSOES_API_URL MENU_DIGITAL_HOST CATALOGO_ONLINE_HOST IFOOD_API_URL IFOOD_PORTAL_HOST
              PAF_NFCE_NAMESPACE PAF_NFCE_DESENVOLVEDORA_CNPJ PAF_NFCE_DESENVOLVEDORA_IE PAF_NFCE_DESENVOLVEDORA_IM
              PAF_NFCE_DESENVOLVEDORA_RAZAO_SOCIAL PAF_NFCE_DESENVOLVEDORA_ENDERECO PAF_NFCE_DESENVOLVEDORA_CONTATO
              PAF_NFCE_DESENVOLVEDORA_TELEFONE)
  list(APPEND _service_url_definitions "${_name}_DEFAULT=\"${${_name}}\"")
endforeach()
# Only the one file that reads them gets the definitions, so changing an address rebuilds one file.
set_source_files_properties(${CMAKE_SOURCE_DIR}/app/shared/api/service_urls.cpp
  DIRECTORY ${CMAKE_SOURCE_DIR}/app
  PROPERTIES COMPILE_DEFINITIONS "${_service_url_definitions}"
             SKIP_PRECOMPILE_HEADERS ON)
