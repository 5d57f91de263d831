// clouddiag's arguments: exact option words, four values or none, negative numbers as values.
#include "clouddiag/options.hpp"
#include "snapio/hdf5snap.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace cloudcollapse {
namespace {

TEST(DiagOptions, Accepted) {
  struct cas {
    std::vector<std::string_view> args;
    bool given, csv, state;
    runparams q;
  };
  const cas cases[] = {
      {{}, false, false, false, {}},
      {{"1", "6", "0.1", "12345"}, true, false, false, {1, 6, 0.1, 12345}},
      {{"-1", "-1", "-0.5", "-7"}, true, false, false, {-1, -1, -0.5, -7}},
      {{"1", "6", "--csv", "0.1", "2"}, true, true, false, {1, 6, 0.1, 2}},
      {{"--state"}, false, false, true, {}},
  };
  for (const cas& c : cases) {
    diagoptions o;
    std::string error;
    ASSERT_TRUE(parsediag(c.args, o, error)) << error;
    EXPECT_EQ(o.given, c.given);
    EXPECT_EQ(o.csv, c.csv);
    EXPECT_EQ(o.state, c.state);
    EXPECT_EQ(o.q.radius, c.q.radius);
    EXPECT_EQ(o.q.tfinal, c.q.tfinal);
    EXPECT_EQ(o.q.vmax, c.q.vmax);
    EXPECT_EQ(o.q.seed, c.q.seed);
  }
  diagoptions o;
  std::string error;
  EXPECT_TRUE(parsediag(std::vector<std::string_view>{"x", "--help"}, o, error) && o.help)
      << "--help wins over anything else";
}

TEST(DiagOptions, TheEngineParameters) {
  diagoptions o;
  std::string error;
  const std::vector<std::string_view> args{"--stars",    "4000",      "--softening=0.01",
                                           "--accuracy", "0.01",      "--interval",
                                           "0.125",      "--smax",    "0.5",
                                           "--virial",   "0",         "--threads",
                                           "3",          "--sal",     "a.sal",
                                           "--hdf5",     "snap",      "--steps",
                                           "aarseth",    "--startup", "0.02",
                                           "1",          "2",         "0.1",
                                           "7"};
  ASSERT_TRUE(parsediag(args, o, error)) << error;
  EXPECT_EQ(o.q.stars, 4000);
  EXPECT_EQ(o.q.eps2, 0.01 * 0.01) << "eps2 is eps times eps";
  EXPECT_EQ(o.q.eta, 0.01);
  EXPECT_EQ(o.q.interval, 0.125);
  EXPECT_EQ(o.q.smax, 0.5);
  EXPECT_EQ(o.q.virial, 0.0);
  EXPECT_EQ(o.threads, 3);
  EXPECT_EQ(o.sal, "a.sal");
  EXPECT_EQ(o.hdf5, "snap");
  EXPECT_EQ(o.q.seed, 7);
  EXPECT_EQ(o.q.steps, steprule::aarseth);
  EXPECT_EQ(o.q.etas, 0.02);
  EXPECT_TRUE(o.stepsgiven);

  // Without options, the program's constants.
  diagoptions d;
  ASSERT_TRUE(parsediag(std::vector<std::string_view>{"1", "6", "0.1", "1"}, d, error));
  EXPECT_EQ(d.q.stars, 100);
  EXPECT_EQ(d.q.eps2, softening2);
  EXPECT_EQ(d.q.eta, accuracy);
  EXPECT_EQ(d.q.interval, 0.25);
  EXPECT_EQ(d.q.smax, 64);
  EXPECT_FALSE(d.q.virial.has_value());
  EXPECT_EQ(d.q.steps, steprule::program);
  EXPECT_EQ(d.q.etas, 0.01);
  EXPECT_FALSE(d.stepsgiven);
}

TEST(DiagOptions, HdfFilesNeedTheLibrary) {
  diagoptions o;
  std::string error;
  const std::vector<std::string_view> args{"--hdf5", "snap", "1", "6", "0.1", "1"};
  ASSERT_TRUE(parsediag(args, o, error)) << error;
  EXPECT_EQ(checkrun(o, error), hdf5available());
  if (!hdf5available()) {
    EXPECT_EQ(error, "--hdf5: this clouddiag was built without the HDF5 library");
  }
  // The value check that every front end shares.
  diagoptions p;
  EXPECT_EQ(setoption("--stars", "250", p), nullptr);
  EXPECT_EQ(p.q.stars, 250);
  EXPECT_STREQ(setoption("--stars", "2.5", p), "a whole number from 1 to 2147483647");
  EXPECT_EQ(p.q.stars, 250) << "a refused value leaves the options as they were";
  EXPECT_FALSE(isvaluedoption("--csv"));
  EXPECT_TRUE(isvaluedoption("--hdf5"));
}

TEST(DiagOptions, AVirialRatioNeedsVelocitiesAndPairs) {
  struct cas {
    std::vector<std::string_view> args;
    const char* error; // empty: the run can be made
  };
  const cas cases[] = {
      {{"--virial", "0.5", "1", "6", "0.1", "1"}, ""},
      {{"--virial", "0", "1", "6", "0", "1"}, ""},
      {{"--virial", "0.5", "1", "6", "0", "1"},
       "--virial above 0 needs velocities to scale: VMAX must not be 0"},
      {{"--virial", "0.5", "--stars", "1", "1", "6", "0.1", "1"},
       "--virial above 0 needs at least 2 stars, whose potential energy it balances"},
  };
  for (const cas& c : cases) {
    diagoptions o;
    std::string error;
    ASSERT_TRUE(parsediag(c.args, o, error)) << error;
    EXPECT_EQ(checkrun(o, error), *c.error == '\0');
    if (*c.error) {
      EXPECT_EQ(error, c.error);
    }
  }
}

// The neighbour scheme takes the field's step rules, in whichever order the options come, and
// refuses the program's.
TEST(DiagOptions, TheNeighbourSchemeTakesTheFieldsSteps) {
  struct cas {
    std::vector<std::string_view> args;
    const char* error; // empty: the run can be made, on the field's rules
  };
  const cas cases[] = {
      {{"--scheme", "neighbours", "--neighbours", "40", "1", "6", "0.1", "1"}, ""},
      {{"--steps", "aarseth", "--scheme", "neighbours", "1", "6", "0.1", "1"}, ""},
      {{"--scheme", "neighbours", "--steps", "program", "1", "6", "0.1", "1"},
       "--scheme neighbours chooses its steps by the field's rules: not with --steps program"},
      {{"--steps", "program", "--scheme", "neighbours", "1", "6", "0.1", "1"},
       "--scheme neighbours chooses its steps by the field's rules: not with --steps program"},
  };
  for (const cas& c : cases) {
    diagoptions o;
    std::string error;
    ASSERT_TRUE(parsediag(c.args, o, error)) << error;
    EXPECT_EQ(o.q.scheme, forcescheme::neighbours);
    EXPECT_EQ(checkrun(o, error), *c.error == '\0');
    if (*c.error) {
      EXPECT_EQ(error, c.error);
    } else {
      EXPECT_EQ(o.q.steps, steprule::aarseth);
    }
  }
  diagoptions d;
  std::string error;
  ASSERT_TRUE(parsediag(std::vector<std::string_view>{"1", "6", "0.1", "1"}, d, error));
  EXPECT_EQ(d.q.scheme, forcescheme::direct) << "the direct scheme is the default";
}

TEST(DiagOptions, Refused) {
  struct cas {
    std::vector<std::string_view> args;
    const char* error;
  };
  const cas cases[] = {
      {{"1", "6"}, "expected the four values RADIUS TFINAL VMAX SEED, or none, not 2"},
      {{"1", "6", "0.1", "1", "2"},
       "expected the four values RADIUS TFINAL VMAX SEED, or none, not 5"},
      {{"1", "6", "abc", "1"}, "VMAX \"abc\": invalid number: incomprehensible list input"},
      {{"1", "6", "0.1", "x"}, "SEED \"x\": invalid number: incomprehensible list input"},
      {{"--cvs", "1", "6", "0.1", "1"}, "unknown option --cvs"},
      {{"--csv", "--state"}, "--csv and --state cannot be combined"},
      {{"--stars", "0"}, "--stars \"0\": must be a whole number from 1 to 2147483647"},
      {{"--stars=10x"}, "--stars \"10x\": must be a whole number from 1 to 2147483647"},
      {{"--stars", "2147483648"},
       "--stars \"2147483648\": must be a whole number from 1 to 2147483647"},
      {{"--softening", "-0.1"}, "--softening \"-0.1\": must be a finite number, 0 or more"},
      {{"--softening", "inf"}, "--softening \"inf\": must be a finite number, 0 or more"},
      {{"--softening", "nan"}, "--softening \"nan\": must be a finite number, 0 or more"},
      {{"--accuracy", "0"}, "--accuracy \"0\": must be a finite number above 0"},
      {{"--interval", "-1"}, "--interval \"-1\": must be a finite number above 0"},
      {{"--smax", "48"}, "--smax \"48\": must be a power of two (such as 64, 1 or 0.125)"},
      {{"--smax", "0"}, "--smax \"0\": must be a power of two (such as 64, 1 or 0.125)"},
      {{"--virial", "-0.5"}, "--virial \"-0.5\": must be a finite number, 0 or more"},
      {{"--threads", "0"}, "--threads \"0\": must be a whole number from 1 to 4096"},
      {{"--threads", "2.5"}, "--threads \"2.5\": must be a whole number from 1 to 4096"},
      {{"1", "6", "0.1", "1", "--threads"},
       "--threads needs a value: a whole number from 1 to 4096"},
      {{"--steps", "Aarseth"}, "--steps \"Aarseth\": must be program or aarseth"},
      {{"--steps="}, "--steps \"\": must be program or aarseth"},
      {{"--startup", "0"}, "--startup \"0\": must be a finite number above 0"},
      {{"--scheme", "ahmad"}, "--scheme \"ahmad\": must be direct or neighbours"},
      {{"--neighbours", "0"}, "--neighbours \"0\": must be a whole number from 1 to 1000000"},
      {{"--startup", "inf"}, "--startup \"inf\": must be a finite number above 0"},
      {{"--sal="}, "--sal \"\": must be a file name"},
      {{"--hdf5="}, "--hdf5 \"\": must be a file name prefix"},
      // A second value would silently take the first one's place; a flag takes no value.
      {{"--stars", "50", "1", "6", "0.1", "1", "--stars=60"}, "--stars given twice"},
      {{"--sal", "a.sal", "--sal", "a.sal"}, "--sal given twice"},
      {{"--csv", "--csv"}, "--csv given twice"},
      {{"--csv=1"}, "--csv takes no value"},
      {{"--state="}, "--state takes no value"},
      {{"--help=yes"}, "--help takes no value"},
      {{"--model", "Plummer"},
       "--model \"Plummer\": must be uniform, plummer, king, powerlaw or fractal"},
      {{"--w0", "0.5"}, "--w0 \"0.5\": must be a number from 1 to 12"},
      {{"--w0", "nan"}, "--w0 \"nan\": must be a number from 1 to 12"},
      {{"--alpha", "3"}, "--alpha \"3\": must be a number from 0 up to, not including, 3"},
      {{"--dimension", "1.5"}, "--dimension \"1.5\": must be a number from 1.6 to 3"},
      {{"--cutoff", "1e-300"},
       "--cutoff \"1e-300\": must be 0 (no cut-off radius) or a finite number from 1e-100"},
      {{"--masses", "chabrier"}, "--masses \"chabrier\": must be equal, salpeter or kroupa"},
      {{"--mmin", "-1"}, "--mmin \"-1\": must be a finite number above 0"},
      {{"--mmax", "inf"}, "--mmax \"inf\": must be a finite number above 0"},
      {{"--units", "nbody"}, "--units \"nbody\": must be model or henon"},
      {{"--com", "--no-com"}, "--com and --no-com cannot be combined"},
      {{"--com=1"}, "--com takes no value"},
      // The structure columns' options.
      {{"--structure=1"}, "--structure takes no value"},
      {{"--exact=yes"}, "--exact takes no value"},
      {{"--exact", "--exact"}, "--exact given twice"},
      {{"--structure", "--state"}, "--structure and --state cannot be combined"},
      {{"--rh-sampling", "-0.5"},
       "--rh-sampling \"-0.5\": must be 0 (at the snapshots only) or a finite number above 0"},
      {{"--rh-sampling", "inf"},
       "--rh-sampling \"inf\": must be 0 (at the snapshots only) or a finite number above 0"},
      {{"--rh-sampling", "0.01", "--state"},
       "--rh-sampling and --state cannot be combined: the state has no summary"},
      {{"--lagrange", "0.5"}, "--lagrange needs --structure"},
      {{"--density-neighbours", "8"}, "--density-neighbours needs --structure"},
      {{"--structure", "--density-neighbours", "1"},
       "--density-neighbours \"1\": must be a whole number from 2 to 1000"},
      {{"--structure", "--lagrange", "0.5,0.2"},
       "--lagrange \"0.5,0.2\": must be mass fractions above 0 and at most 1, increasing, "
       "separated by commas"},
      {{"--structure", "--lagrange", "0.1,,0.5"},
       "--lagrange \"0.1,,0.5\": must be mass fractions above 0 and at most 1, increasing, "
       "separated by commas"},
      {{"--structure", "--lagrange", "0.5,"},
       "--lagrange \"0.5,\": must be mass fractions above 0 and at most 1, increasing, "
       "separated by commas"},
      {{"--segregation-stars", "20"}, "--segregation-stars needs --structure"},
      {{"--segregation-sets", "20"}, "--segregation-sets needs --structure"},
      {{"--structure", "--segregation-stars", "1"},
       "--segregation-stars \"1\": must be a whole number from 2 to 10000"},
      {{"--structure", "--segregation-sets", "10001"},
       "--segregation-sets \"10001\": must be a whole number from 2 to 10000"},
  };
  for (const cas& c : cases) {
    diagoptions o;
    std::string error;
    EXPECT_FALSE(parsediag(c.args, o, error));
    EXPECT_EQ(error, c.error);
  }
}

// The field's models start with the field's step rules unless --steps is given, before or
// after --model; the uniform cloud keeps the program's, and moves to its centre of mass only
// when asked.
TEST(DiagOptions, TheInitialStateAndItsStepRules) {
  struct cas {
    std::vector<std::string_view> args;
    cloudmodel model;
    steprule steps;
    bool com;
  };
  const cas cases[] = {
      {{}, cloudmodel::uniform, steprule::program, false},
      {{"--model", "uniform"}, cloudmodel::uniform, steprule::program, false},
      {{"--model=plummer"}, cloudmodel::plummer, steprule::aarseth, true},
      {{"--model", "king", "--steps", "program"}, cloudmodel::king, steprule::program, true},
      {{"--steps", "program", "--model", "fractal"}, cloudmodel::fractal, steprule::program, true},
      {{"--model", "powerlaw", "--no-com"}, cloudmodel::powerlaw, steprule::aarseth, false},
      {{"--com"}, cloudmodel::uniform, steprule::program, true},
  };
  for (const cas& c : cases) {
    diagoptions o;
    std::string error;
    ASSERT_TRUE(parsediag(c.args, o, error)) << error;
    EXPECT_EQ(o.q.model, c.model);
    EXPECT_EQ(o.q.steps, c.steps) << c.args.size() << " words";
    EXPECT_EQ(o.q.tocom(), c.com);
  }
  diagoptions o;
  std::string error;
  const std::vector<std::string_view> args{"--model", "king", "--w0",   "9",  "--masses", "kroupa",
                                           "--mmin",  "0.08", "--mmax", "20", "--units",  "henon",
                                           "1",       "2",    "0",      "3"};
  ASSERT_TRUE(parsediag(args, o, error)) << error;
  EXPECT_EQ(o.q.w0, 9);
  EXPECT_EQ(o.q.masses, massspectrum::kroupa);
  EXPECT_EQ(o.q.mmin, 0.08);
  EXPECT_EQ(o.q.mmax, 20);
  EXPECT_TRUE(o.q.henon);
}

// What needs more than one option: the mass range, Henon's units, Plummer's cut.
TEST(DiagOptions, TheInitialStatesRunChecks) {
  struct cas {
    std::vector<std::string_view> args;
    const char* error; // "" when the run can be made
  };
  const cas cases[] = {
      {{"--mmin", "2", "--mmax", "2", "1", "1", "0", "1"},
       "--mmin must be below --mmax (2 is not below 2)"},
      {{"--units", "henon", "--virial", "2", "1", "1", "0.1", "1"},
       "--units henon needs a bound state: --virial below 2"},
      {{"--units", "henon", "--stars", "1", "1", "1", "0.1", "1"},
       "--units henon needs at least 2 stars, whose potential energy sets the units"},
      // The models draw their own speeds: VMAX 0 is no fault for them.
      {{"--model", "king", "--virial", "0.5", "1", "1", "0", "1"}, ""},
      {{"--virial", "0.5", "1", "1", "0", "1"},
       "--virial above 0 needs velocities to scale: VMAX must not be 0"},
  };
  for (const cas& c : cases) {
    diagoptions o;
    std::string error;
    ASSERT_TRUE(parsediag(c.args, o, error)) << error;
    EXPECT_EQ(checkrun(o, error), std::string(c.error).empty());
    EXPECT_EQ(error, c.error);
  }
}

TEST(DiagOptions, TheStructureColumns) {
  diagoptions o;
  std::string error;
  ASSERT_TRUE(parsediag(std::vector<std::string_view>{"--structure", "--lagrange=0.1,0.5,1",
                                                      "--density-neighbours", "12"},
                        o, error))
      << error;
  EXPECT_TRUE(o.structure.on);
  EXPECT_FALSE(o.q.exact);
  EXPECT_EQ(o.structure.fractions, (std::vector<double>{0.1, 0.5, 1}));
  EXPECT_EQ(o.structure.neighbours, 12u);
  o.q.stars = 12;
  EXPECT_FALSE(checkrun(o, error)) << "the 12th neighbour needs 13 stars";
  EXPECT_EQ(error, "--structure: the densities from the 12th neighbour need more than 12 stars");
  o.q.stars = 13;
  EXPECT_EQ(checkrun(o, error), structureavailable()) << error;
  EXPECT_EQ(o.structure.segregation.nmst, 10u) << "the default";
  EXPECT_EQ(o.structure.segregation.nsets, 50u);
  diagoptions m;
  ASSERT_TRUE(parsediag(std::vector<std::string_view>{"--structure", "--segregation-stars", "30",
                                                      "--segregation-sets=200"},
                        m, error))
      << error;
  EXPECT_EQ(m.structure.segregation.nmst, 30u);
  EXPECT_EQ(m.structure.segregation.nsets, 200u);
  m.q.stars = 30;
  EXPECT_FALSE(checkrun(m, error)) << "30 massive stars of 30";
  EXPECT_EQ(error,
            "--segregation-stars: the 30 most massive stars need a cloud of more stars than that");
  m.q.stars = 31;
  EXPECT_EQ(checkrun(m, error), structureavailable()) << error;
  diagoptions x;
  ASSERT_TRUE(parsediag(
      std::vector<std::string_view>{"--exact", "--interval", "0.1", "--rh-sampling=0.0078125"}, x,
      error));
  EXPECT_TRUE(x.q.exact);
  EXPECT_EQ(x.q.rhsampling, 0.0078125);
  EXPECT_EQ(o.q.rhsampling, 0.0) << "at the snapshots unless asked";
}

// A front end that makes the seeds itself takes the first three values only.
TEST(DiagOptions, ThreeValuesWhenTheSeedComesElsewhere) {
  diagoptions o;
  o.q.seed = 99;
  std::string error;
  ASSERT_TRUE(parsediag(std::vector<std::string_view>{"1", "6", "--csv", "0.1"}, o, error, 3))
      << error;
  EXPECT_TRUE(o.given);
  EXPECT_EQ(o.q.vmax, 0.1);
  EXPECT_EQ(o.q.seed, 99) << "the seed is not one of the values";
  for (const std::vector<std::string_view>& args :
       {std::vector<std::string_view>{"1", "6", "0.1", "1"}, {"1", "6"}}) {
    diagoptions d;
    EXPECT_FALSE(parsediag(args, d, error, 3));
    EXPECT_EQ(error, "expected the three values RADIUS TFINAL VMAX, or none, not " +
                         std::to_string(args.size()));
  }
}

} // namespace
} // namespace cloudcollapse
