// The console texts of the program, as end-to-end tests expect them.
#pragma once

#include <string>

namespace cloudcollapse::dialogue {

// The banner and the first `prompts` prompts (all four by default): all a run writes on the
// console.
inline std::string console(int prompts = 4) {
  const char* const prompt[] = {
      " INGRESE RADIO NUBE (EJEMPLO: 1)\n",
      " INGRESE TIEMPO FINAL (EJEMPLO: 6)\n",
      " INGRESE MAXIMA VEL INICIAL (EJEMPLO: 0.1)\n",
      " INGRESE NUMERO ENTERO ALEATORIO DE 5 CIFRAS\n",
  };
  std::string s = " *****************************************************\n"
                  " COLAPSO DE NUBE ESFERICA DE RADIO R COMPUESTA POR 100\n"
                  " ESTRELLAS DE MASA 0.01 CADA UNA CON VEL INIC aleatoria\n"
                  " entre 0 y Vmax. Se asume G=1\n"
                  "      utiliza la rutina corvex de Tolvarinde\n"
                  " *****************************************************\n"
                  "  \n";
  for (int i = 0; i < prompts; ++i) s += prompt[i];
  return s;
}

// The report of a fault: its first line, the unit, the format and the kind of transfer.
inline std::string report(const std::string& first, const std::string& unit,
                          const std::string& format, const std::string& how) {
  return first + "\napparent state: " + unit + "\nlast format: " + format + "\n" + how + "\n";
}

inline std::string inputreport(const std::string& first) {
  return report(first, "unit 5 (unnamed)", "list io",
                "lately reading direct formatted external IO");
}

inline std::string writereport(const std::string& first) {
  return report(first, "unit 6 named evol.sal", "(2F8.3,2X,3F8.3,2X,3F7.2,F10.6)",
                "lately writing sequential formatted external IO");
}

} // namespace cloudcollapse::dialogue
