// The built program, run as a user runs it: answers on standard input, in an empty directory.
#include <gtest/gtest.h>

#include <string>

#include "support/process.hpp"
#include "support/scenes.hpp"

namespace cloudcollapse {
namespace {

const std::string program = CLOUDCOLLAPSE_EXE;

const std::string console = " *****************************************************\n"
                            " COLAPSO DE NUBE ESFERICA DE RADIO R COMPUESTA POR 100\n"
                            " ESTRELLAS DE MASA 0.01 CADA UNA CON VEL INIC aleatoria\n"
                            " entre 0 y Vmax. Se asume G=1\n"
                            "      utiliza la rutina corvex de Tolvarinde\n"
                            " *****************************************************\n"
                            "  \n"
                            " INGRESE RADIO NUBE (EJEMPLO: 1)\n"
                            " INGRESE TIEMPO FINAL (EJEMPLO: 6)\n"
                            " INGRESE MAXIMA VEL INICIAL (EJEMPLO: 0.1)\n"
                            " INGRESE NUMERO ENTERO ALEATORIO DE 5 CIFRAS\n";

TEST(Program, ExampleSession) {
  process::scratchdir dir;
  const auto r = process::run(program, dir.path(), "1\n6\n0.1\n12345\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, console);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(scenes::readfile(dir.file("evol.sal")) ==
              scenes::readfile(scenes::datapath("example-run.sal")));
}

TEST(Program, ASecondShorterRunLeavesOnlyItsOwnLines) {
  process::scratchdir dir;
  ASSERT_EQ(process::run(program, dir.path(), "1\n6\n0.1\n12345\n").status, 0);
  ASSERT_EQ(process::run(program, dir.path(), "1\n0.5\n0.1\n12345\n").status, 0);
  const std::string file = scenes::readfile(dir.file("evol.sal"));
  EXPECT_TRUE(file == scenes::readfile(scenes::datapath("example-run.sal")).substr(0, 4 * 7600));
}

} // namespace
} // namespace cloudcollapse
