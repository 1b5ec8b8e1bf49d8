# The dynamic symbol table of geral.dll defines exactly the plug-in's exports.
set(expected
  ande_evento ande_execute atualiza_informacoes defina_link_funcoes
  explosao_fogo01_evento explosao_fogo01_execute explosao_geral_evento explosao_geral_execute
  geral_area_impacto_evento geral_area_impacto_execute geral_navep_blur_evento
  geral_navep_blur_execute geral_tiro11_evento geral_tiro11_execute geral_tiro11_explod_evento
  geral_tiro11_explod_execute geral_tiro11_luz_evento geral_tiro11_luz_execute
  geral_tiro1_evento geral_tiro1_execute geral_tiro1_explod_evento geral_tiro1_explod_execute
  geral_tiro2_evento geral_tiro2_execute geral_tiro3_evento geral_tiro3_execute
  geral_tiro4_evento geral_tiro4_execute lista_comportamentos nave_principal_explod_evento
  nave_principal_explod_execute parado_evento parado_execute)
execute_process(COMMAND ${NM} -D --defined-only --format=just-symbols ${LIBRARY}
                RESULT_VARIABLE result OUTPUT_VARIABLE output)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIBRARY}")
endif()
string(REGEX REPLACE "\n$" "" output "${output}")
string(REPLACE "\n" ";" found "${output}")
list(SORT found)
list(SORT expected)
if(NOT found STREQUAL expected)
  message(FATAL_ERROR "visible symbols differ from the exports:\n  found: ${found}\n  expected: ${expected}")
endif()
