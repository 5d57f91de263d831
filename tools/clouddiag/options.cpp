/*
 * Turns the words of a command line into a filled diagoptions and judges whether the run they
 * describe can be made. One table pairs each value-taking option with the function that reads its
 * text and the rule shown when it is refused; parsediag, setoption and isvaluedoption look names
 * up there. parsediag walks the words, passes each option's value through setoption, then tests
 * combinations and reads the bare values last. checkrun must follow once all parameters are final,
 * since it tests them against one another. The list given_options, filled by parsediag, lets
 * checkrun and physicsdiffers tell an option that was typed from one left at its default.
 */
#include "clouddiag/options.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "engine/team.hpp"
#include "program/listread.hpp"
#include "snapio/hdf5snap.hpp"

namespace cloudcollapse {

// The defaults and ranges in this text are plain words, not built from the constants or from the
// table of options below. Changing a default, a limit or an option's name therefore means editing
// this string as well.
const char* const diagusage =
    "Usage: clouddiag [OPTION]... [RADIUS TFINAL VMAX SEED]\n"
    "Runs the cloud collapse that cloudcollapse runs for the same four values, in memory, and\n"
    "writes diagnostics of every snapshot on standard output. Without the values it reads them\n"
    "from standard input, as cloudcollapse does, so the same answers file feeds both. With the\n"
    "defaults the run is cloudcollapse's, bit for bit.\n"
    "\n"
    "Output:\n"
    "  (default)        a tab-separated table after a line with the cloud's free-fall time:\n"
    "                   one row per snapshot with time, K, W, E, dE/E, 2K/|W|, Lagrangian radii\n"
    "                   r10 r30 r50 r70 r90, centre-of-mass offset and speed, dL/L, blocks and\n"
    "                   star steps since the previous row, smallest and largest step, the bound\n"
    "                   mass fraction and the kinetic energy of the unbound stars; then lines\n"
    "                   with the largest |dE/E|, the smallest half-mass radius and the final\n"
    "                   bound fraction of the run\n"
    "  --csv            the same table with commas\n"
    "  --structure      the table with the cluster's structure after its columns: the density\n"
    "                   centre xd yd zd, density radius rd, core radius rc, the core's density\n"
    "                   rhoc, mass mc and star count nc, Lagrangian radii rlagP about the density\n"
    "                   centre, half-mass radii rhd (density centre) and rhcm (centre of mass),\n"
    "                   escapers' count nesc and mass mesc, and the velocity dispersion sigP and\n"
    "                   anisotropy betaP in the shell up to each rlagP, and the mass\n"
    "                   segregation ratio msr with its uncertainty dmsr (see clouddiag(1));\n"
    "                   its header comes first, the free-fall line after it, for\n"
    "                   numpy.genfromtxt(names=True) and pandas.read_csv(comment=\"#\")\n"
    "  --lagrange F,... the mass fractions of rlagP, sigP and betaP, increasing, in (0, 1]\n"
    "                   (0.01,0.02,0.05,0.1,0.2,0.3,0.5,0.75,0.9); needs --structure\n"
    "  --density-neighbours K\n"
    "                   each star's density from its K-th nearest neighbour (6); needs\n"
    "                   --structure\n"
    "  --segregation-stars M\n"
    "                   the mass segregation ratio msr (Allison et al. 2009) of the M most\n"
    "                   massive stars (10): the mean length of the minimum spanning trees of\n"
    "                   random sets of M stars over the length of the tree of the M heaviest,\n"
    "                   dmsr the sets' standard deviation over that length; 1 for no\n"
    "                   segregation, above 1 when the heavy stars lie closer together; not a\n"
    "                   number (nan) when the masses do not pick the M heaviest (equal masses);\n"
    "                   needs --structure\n"
    "  --segregation-sets S\n"
    "                   the random sets of msr, drawn with a fixed seed, the same stars at\n"
    "                   every snapshot (50); needs --structure\n"
    "  --state          the full-precision state of every star at every snapshot\n"
    "  --sal FILE       also write the snapshot file, cloudcollapse's 75-character records, N\n"
    "                   lines per snapshot, to FILE\n"
    "  --hdf5 PREFIX    also write every snapshot at full precision as an HDF5 file in the\n"
    "                   layout of a GADGET snapshot, PREFIX_000.hdf5, PREFIX_001.hdf5, ...\n"
    "                   (only when clouddiag was built with HDF5); with --structure also the\n"
    "                   snapshot's centre, radii and msr, and each star's Bound flag (energy\n"
    "                   below 0) and UnboundSince (the time since which it has been unbound at\n"
    "                   every snapshot; nan while bound)\n"
    "\n"
    "The cloud and the integrator (defaults: cloudcollapse's constants):\n"
    "  --stars N        number of stars, each of mass 1/N in single precision (100)\n"
    "  --softening EPS  softening length; eps2 = EPS*EPS (eps2 0.05000000074505806)\n"
    "  --accuracy ETA   accuracy of the step criterion (0.019999999552965164)\n"
    "  --interval DT    simulated time between two snapshots (0.25)\n"
    "  --exact          snapshots at exactly k x DT, every star predicted to that time by the\n"
    "                   Hermite predictor (default: at the first block time that reaches it)\n"
    "  --rh-sampling H  search the summary's smallest half-mass radius at every k x H, every\n"
    "                   star predicted to that time as by --exact (the run is unchanged), and\n"
    "                   say so in its line; a power of two such as 0.0078125 suits the block\n"
    "                   times (0: at the snapshots only, the default)\n"
    "  --smax S         largest step, a power of two (64); the program's step rules keep the\n"
    "                   program's first step, which may exceed it (a warning says so when one\n"
    "                   does); under --steps aarseth no step exceeds it\n"
    "  --steps RULES    how the steps are chosen (program):\n"
    "                   program  the program's rules: a first step sqrt(ETA/|a|) from the\n"
    "                            acceleration alone, and a step that halves at most once per\n"
    "                            step of its star\n"
    "                   aarseth  the field's rules: a start-up step in which the acceleration\n"
    "                            changes by the fraction ETA_S (from its jerk, or its snap for\n"
    "                            a cloud at rest), every step at most S, and a step that falls\n"
    "                            in one go to the largest power of two the estimate allows\n"
    "                   Use aarseth for science runs. The program's rules suit its own cloud\n"
    "                   and make cloudcollapse's run, so they stay the default; on other\n"
    "                   clouds their start-up costs more than the rest of the run: 1,000 stars\n"
    "                   with softening 0.01 at Q = 0.5 lose 7.4e-3 of the energy by t = 3\n"
    "                   (3.0e-4 with half the ETA), cold ones 2.3e-3 to 4.7e-3; with aarseth\n"
    "                   the same runs keep |dE/E| below 3e-7 and 1e-5, for up to 4 % more work.\n"
    "                   A run of another cloud on the program's rules writes a note on\n"
    "                   standard error; giving --steps program silences it\n"
    "  --startup ETA_S  the start-up step's coefficient under --steps aarseth (0.01)\n"
    "  --scheme SCHEME  how the force is summed (direct):\n"
    "                   direct      every star's force from all the others at each step\n"
    "                   neighbours  the Ahmad-Cohen scheme: an irregular part from the\n"
    "                               star's neighbours at each step, a regular part from\n"
    "                               all the others at a longer regular step, extrapolated\n"
    "                               in between; always on the field's step rules (aarseth)\n"
    "  --neighbours NP  the neighbour scheme's target number of neighbours (round(sqrt N)\n"
    "                   within 8 to 100); each list holds at most min(2 NP, N - 1)\n"
    "  --virial Q       scale the velocities drawn (from VMAX for the uniform cloud) by one\n"
    "                   factor so that 2K/|W| = Q at the start (W softened); 0 is a cold\n"
    "                   start, every star at rest\n"
    "\n"
    "Checkpoints (a run that can be continued, bit for bit, on any number of threads):\n"
    "  --checkpoint FILE          keep the run's checkpoint in FILE: at the end, at an\n"
    "                             interrupt or termination request, and every 600 seconds\n"
    "                             unless one of the two options below says otherwise; each is\n"
    "                             written whole before it replaces the previous one\n"
    "  --checkpoint-every K       also every K snapshots\n"
    "  --checkpoint-seconds S     every S seconds of wall time instead of every 600\n"
    "  --resume FILE              go on with the run of the checkpoint FILE, keeping its\n"
    "                             checkpoint there (or in --checkpoint's file). Its stars,\n"
    "                             cloud and integrator are the checkpoint's: an option that\n"
    "                             says otherwise is refused. Standard output, when it is a\n"
    "                             file holding what the run wrote, is cut back to the\n"
    "                             checkpoint and goes on; an empty file or a pipe gets the\n"
    "                             rest only. The snapshot file of the checkpoint (or the one\n"
    "                             given) goes on the same way: one longer than the checkpoint\n"
    "                             says is cut back, one shorter or changed is refused. The\n"
    "                             HDF5 files go on after the checkpoint's: one missing or\n"
    "                             changed is refused, later ones are removed, and every file\n"
    "                             gets the new final time. The structure columns are the\n"
    "                             checkpoint's\n"
    "  --tfinal T                 the resumed run's final time (the checkpoint's otherwise)\n"
    "  --threads T      threads to use (every CPU this process may run on); the results are\n"
    "                   the same, bit for bit, for every T\n"
    "  --help           this text\n"
    "\n"
    "The initial state (default: cloudcollapse's cloud, bit for bit):\n"
    "  --model NAME     uniform   the program's cloud: radius RADIUS, speeds up to VMAX\n"
    "                   plummer   the Plummer sphere, scale radius 1, cut at 99.9 % of its mass\n"
    "                   king      the King model of central potential W0, core radius 1\n"
    "                   powerlaw  density as r^-ALPHA inside radius 1, cold, or with Gaussian\n"
    "                             velocities when --virial is above 0\n"
    "                   fractal   the box fractal of dimension D inside radius 1, with its\n"
    "                             correlated velocities (arbitrary units: give --virial)\n"
    "                   Each model has mass 1 (G = 1) and is drawn from SEED; RADIUS and VMAX\n"
    "                   shape the uniform cloud only. The field's models start with the field's\n"
    "                   step rules: --steps aarseth unless --steps is given\n"
    "  --w0 W0          king's central potential, 1 to 12 (6)\n"
    "  --alpha ALPHA    powerlaw's power, 0 <= ALPHA < 3 (2)\n"
    "  --dimension D    fractal's dimension, 1.6 to 3 (2.6)\n"
    "  --cutoff RC      plummer's cut-off radius, in scale radii (0: none, the 99.9 % cut)\n"
    "  --masses NAME    equal (each 1/N), salpeter or kroupa, drawn between MMIN and MMAX\n"
    "                   after the model's places and speeds, normalised to a total of 1\n"
    "  --mmin MMIN      the lowest mass drawn (0.1)\n"
    "  --mmax MMAX      the highest mass drawn (100)\n"
    "  --units UNITS    model: the model's own (the default); henon: M = 1, E = -1/4, G = 1,\n"
    "                   after the virial ratio (--virial, else the state's own) is applied\n"
    "  --from FILE      start from the stars of FILE instead: a text table of lines\n"
    "                   x y z vx vy vz m ('#' comments), or an HDF5 snapshot in the GADGET\n"
    "                   layout (this program's --hdf5 files or another code's: every PartType,\n"
    "                   Masses or the MassTable); RADIUS, VMAX, SEED and --stars are not used.\n"
    "                   A file that cannot be taken is refused, naming its line or dataset\n"
    "  --com            move the state to its centre-of-mass frame (the default of every\n"
    "                   model but uniform)\n"
    "  --no-com         keep the state as drawn (the default of uniform)\n"
    "\n"
    "Each option at most once; a value may also follow '=' (--stars=1000).\n"
    "\n"
    "An interrupt or termination request ends the run after the last whole row, with the\n"
    "summary of the rows written and a line saying when the run was stopped. A second\n"
    "request changes nothing (timeout(1) sends two); a third ends the process at once, its\n"
    "outputs cut where they are. A reader that goes away (| head) ends it by SIGPIPE.\n"
    "\n"
    "Exit status: 0 done, 1 the output could not be written or the run was interrupted,\n"
    "2 wrong arguments (also a cloud too large for this machine's memory, or a checkpoint that\n"
    "cannot be resumed: not a checkpoint, another version, cut or torn, a wrong checksum, or\n"
    "contradicted by the options or the outputs).\n";

namespace {

// The order is that of the words on the command line. optionname picks names by index, and
// parsediag uses the same index for the name and for the place where the value is stored, so the
// order must match the array reals there.
const char* const valuenames[] = {"RADIUS", "TFINAL", "VMAX", "SEED"};

// A parameter in this command line's words: the four values by their names in the usage text,
// the others by their options.
std::string optionname(param p) {
  switch (p) {
  case param::radius:
    return valuenames[0];
  case param::tfinal:
    return valuenames[1];
  case param::vmax:
    return valuenames[2];
  case param::seed:
    return valuenames[3];
  default:
    // paramname gives the name without its dashes. The result should equal the name in
    // valuedoptions, since it is what the user sees when checkrun reports a fault.
    return std::string("--") + paramname(p);
  }
}

// A whole word as a double or an integer, nothing left over.
bool wholereal(std::string_view text, double& v) {
  // from_chars ignores the locale and takes no leading space or plus sign. An empty word and a
  // number out of range such as 1e400 set r.ec, while 0.5x stops at the x, which the test of r.ptr
  // catches. The words inf and nan are read as numbers, so a caller that needs a finite value must
  // test for it.
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, v);
  return r.ec == std::errc() && r.ptr == end;
}
bool wholeint(std::string_view text, std::int64_t& v) {
  // Only decimal digits with an optional minus sign pass. Both 1e3 and 1000.0 are refused, because
  // reading stops at the e or the point and leaves characters over.
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, v);
  return r.ec == std::errc() && r.ptr == end;
}

// The rule of --threads, from the largest team.
constexpr const char* threadsrule = "a whole number from 1 to 4096";
static_assert(maxteam == 4096, "--threads' rule names the largest team");

// The options that take a value: their names, the parameter each one gives (checked by the
// parameters' validate()) or the rule of a front-end option, and how each reads its text.
struct valued {
  const char* name;
  // Exactly one of given and rule is set in each entry: ruleof asks paramrule when given holds a
  // parameter and otherwise returns rule, which must then not be null.
  std::optional<param> given;                  // the run's parameter, if it is one
  const char* rule;                            // otherwise what the value must be, for the message
  // A plain function pointer, so the lambdas in the table can capture nothing and reach the
  // options through their second argument only. A reader may leave its target half changed, since
  // setoption hands it a copy.
  bool (*set)(std::string_view, diagoptions&); // false: the text is not a value of its type
};

// The number goes through a local because wholereal has already stored 0.5 when it finds the rest
// of 0.5x; the target changes only when the whole word was a number. No range is tested here: that
// is left to validate().
bool real(std::string_view t, double& to) {
  double v = 0;
  if (!wholereal(t, v)) return false;
  to = v;
  return true;
}

// An entry here is enough to make an option known to the parser, to setoption and to the messages.
// Options without a value are not listed; parsediag compares their names itself. Names must be
// unique, because the lookup stops at the first match.
const valued valuedoptions[] = {
    {"--stars", param::stars, nullptr,
     [](std::string_view t, diagoptions& o) {
       std::int64_t v = 0;
       // The text is read with 64 bits and tested before the cast to 32. Thus 3000000000 is
       // refused here, where a direct cast would turn it into a negative count. Zero and small
       // negative numbers pass and are left to validate().
       if (!wholeint(t, v) || v < std::numeric_limits<std::int32_t>::min() ||
           v > std::numeric_limits<std::int32_t>::max())
         return false;
       o.q.stars = static_cast<std::int32_t>(v);
       return true;
     }},
    {"--softening", param::eps, nullptr,
     [](std::string_view t, diagoptions& o) {
       double v = 0;
       if (!wholereal(t, v)) return false;
       o.q.eps = v;
       // eps and eps2 must change together. physicsdiffers compares eps2, while eps keeps the
       // number as typed, including a sign that the square loses: 0.1 and -0.1 both give
       // 0.010000000000000002.
       o.q.eps2 = v * v;
       return true;
     }},
    {"--accuracy", param::eta, nullptr,
     [](std::string_view t, diagoptions& o) { return real(t, o.q.eta); }},
    {"--interval", param::interval, nullptr,
     [](std::string_view t, diagoptions& o) { return real(t, o.q.interval); }},
    {"--rh-sampling", param::rhsampling, nullptr,
     [](std::string_view t, diagoptions& o) { return real(t, o.q.rhsampling); }},
    {"--smax", param::smax, nullptr,
     [](std::string_view t, diagoptions& o) { return real(t, o.q.smax); }},
    {"--steps", param::steps, nullptr,
     [](std::string_view t, diagoptions& o) {
       if (t == "program") {
         o.q.steps = steprule::program;
       } else if (t == "aarseth") {
         o.q.steps = steprule::aarseth;
       } else {
         return false;
       }
       // Marks the step rules as chosen by the user, so that a later --model or --scheme does not
       // replace them. An earlier one may already have done so, but the assignment above then
       // overrides it. Hence --model king --steps program and --steps program --model king both
       // end with the program's rules.
       o.stepsgiven = true;
       return true;
     }},
    {"--startup", param::etas, nullptr,
     [](std::string_view t, diagoptions& o) { return real(t, o.q.etas); }},
    {"--scheme", param::scheme, nullptr,
     [](std::string_view t, diagoptions& o) {
       if (t == "direct") {
         // Choosing direct leaves the step rules alone, so --model king --scheme direct keeps the
         // aarseth rules that the model brought.
         o.q.scheme = forcescheme::direct;
       } else if (t == "neighbours") {
         // The scheme's steps are the field's; --steps program with it is refused (validate).
         o.q.scheme = forcescheme::neighbours;
         if (!o.stepsgiven) o.q.steps = steprule::aarseth;
       } else {
         return false;
       }
       return true;
     }},
    {"--neighbours", param::neighbours, nullptr,
     [](std::string_view t, diagoptions& o) {
       std::int64_t v = 0;
       // The upper limit keeps the cast below within 32 bits. A number outside it is reported with
       // paramrule's text for this parameter, as the entry has no rule of its own.
       if (!wholeint(t, v) || v < 1 || v > 1000000) return false;
       o.q.nbtarget = static_cast<std::int32_t>(v);
       return true;
     }},
    {"--virial", param::virial, nullptr,
     [](std::string_view t, diagoptions& o) {
       // Not done with real(), which needs a double to write to: virial is optional, and an absent
       // ratio must stay distinct from 0, which asks for a cold start.
       double v = 0;
       if (!wholereal(t, v)) return false;
       o.q.virial = v;
       return true;
     }},
    {"--model", param::model, nullptr,
     [](std::string_view t, diagoptions& o) {
       constexpr std::pair<std::string_view, cloudmodel> names[] = {
           {"uniform", cloudmodel::uniform},
           {"plummer", cloudmodel::plummer},
           {"king", cloudmodel::king},
           {"powerlaw", cloudmodel::powerlaw},
           {"fractal", cloudmodel::fractal}};
       for (const auto& [name, model] : names) {
         if (t != name) continue;
         // The model is stored before the step rules are considered, and uniform never puts the
         // rules back. With --scheme neighbours --model uniform the steps therefore stay aarseth,
         // as the scheme needs.
         o.q.model = model;
         // The field's models start with the field's step rules, unless --steps says otherwise.
         if (model != cloudmodel::uniform && !o.stepsgiven) o.q.steps = steprule::aarseth;
         return true;
       }
       return false;
     }},
    {"--w0", param::w0, nullptr,
     [](std::string_view t, diagoptions& o) { return real(t, o.q.w0); }},
    {"--alpha", param::alpha, nullptr,
     [](std::string_view t, diagoptions& o) { return real(t, o.q.alpha); }},
    {"--dimension", param::dimension, nullptr,
     [](std::string_view t, diagoptions& o) { return real(t, o.q.dimension); }},
    {"--cutoff", param::cutoff, nullptr,
     [](std::string_view t, diagoptions& o) { return real(t, o.q.cutoff); }},
    {"--masses", param::masses, nullptr,
     [](std::string_view t, diagoptions& o) {
       if (t == "equal") {
         o.q.masses = massspectrum::equal;
       } else if (t == "salpeter") {
         o.q.masses = massspectrum::salpeter;
       } else if (t == "kroupa") {
         o.q.masses = massspectrum::kroupa;
       } else {
         return false;
       }
       return true;
     }},
    {"--mmin", param::mmin, nullptr,
     [](std::string_view t, diagoptions& o) { return real(t, o.q.mmin); }},
    {"--mmax", param::mmax, nullptr,
     [](std::string_view t, diagoptions& o) { return real(t, o.q.mmax); }},
    {"--units", param::units, nullptr,
     [](std::string_view t, diagoptions& o) {
       // Both words are tested first, since the comparison that follows would silently take a
       // misspelt name for model.
       if (t != "model" && t != "henon") return false;
       o.q.henon = t == "henon";
       return true;
     }},
    {"--from", std::nullopt, "a file name",
     [](std::string_view t, diagoptions& o) {
       // An empty name is refused because an empty string means "not given" in the later checks.
       // Accepting --from= would make the option vanish without a message. The other file options
       // follow the same rule.
       if (t.empty()) return false;
       o.from = std::string(t);
       return true;
     }},
    {"--threads", std::nullopt, threadsrule,
     [](std::string_view t, diagoptions& o) {
       std::int64_t v = 0;
       // The range is tested on the 64-bit number, before it is narrowed to int. The upper bound
       // is maxteam itself, while the message quotes it as text, which is why the two are tied by
       // the static_assert above.
       if (!wholeint(t, v) || v < 1 || v > maxteam) return false;
       o.threads = static_cast<int>(v);
       return true;
     }},
    {"--sal", std::nullopt, "a file name",
     [](std::string_view t, diagoptions& o) {
       if (t.empty()) return false;
       o.sal = std::string(t);
       return true;
     }},
    {"--checkpoint", std::nullopt, "a file name",
     [](std::string_view t, diagoptions& o) {
       if (t.empty()) return false;
       o.checkpoint = std::string(t);
       return true;
     }},
    {"--checkpoint-every", std::nullopt, "a whole number from 1 to 2147483647",
     [](std::string_view t, diagoptions& o) {
       std::int64_t v = 0;
       if (!wholeint(t, v) || v < 1 || v > std::numeric_limits<std::int32_t>::max()) return false;
       o.checkevery = static_cast<int>(v);
       return true;
     }},
    {"--checkpoint-seconds", std::nullopt, "a finite number above 0",
     [](std::string_view t, diagoptions& o) {
       double v = 0;
       // isfinite is needed as well as the comparison: inf is read as a number and is above 0. A
       // nan fails the first test.
       if (!wholereal(t, v) || !std::isfinite(v) || !(v > 0)) return false;
       o.checkseconds = v;
       return true;
     }},
    {"--resume", std::nullopt, "a file name",
     [](std::string_view t, diagoptions& o) {
       if (t.empty()) return false;
       o.resume = std::string(t);
       return true;
     }},
    {"--tfinal", std::nullopt, "a finite number",
     [](std::string_view t, diagoptions& o) {
       double v = 0;
       if (!wholereal(t, v) || !std::isfinite(v)) return false;
       // Stored apart from q.tfinal, which the bare value TFINAL fills. parsediag accepts this
       // option only together with --resume, and any finite number passes here, negative ones
       // included.
       o.tfinal = v;
       return true;
     }},
    {"--lagrange", std::nullopt,
     "mass fractions above 0 and at most 1, increasing, separated by commas",
     [](std::string_view t, diagoptions& o) {
       std::vector<double> f;
       // For 0.1,0.5 the first pass finds the comma at 3, reads 0.1 and sets from to 4. The second
       // finds no comma, so min() gives the length 7, and 0.5 is read before the loop ends. With a
       // trailing comma, as in 0.1, the last piece is empty and wholereal refuses it, so no empty
       // entry gets through.
       for (std::size_t from = 0;;) {
         const std::size_t comma = std::min(t.find(',', from), t.size());
         double v = 0;
         if (!wholereal(t.substr(from, comma - from), v)) return false;
         f.push_back(v);
         if (comma == t.size()) break;
         from = comma + 1;
       }
       // checkfractions returns null when the list is good. Its own text is dropped, because the
       // message shown is the rule of this entry. The old fractions are replaced only after the
       // test, so a refused list leaves them alone.
       if (checkfractions(f) != nullptr) return false;
       o.structure.fractions = f;
       o.lagrangegiven = true;
       return true;
     }},
    {"--density-neighbours", std::nullopt, "a whole number from 2 to 1000",
     [](std::string_view t, diagoptions& o) {
       std::int64_t v = 0;
       // These limits do not depend on the cloud. Whether there are enough stars for the K-th
       // neighbour is tested in checkrun, because --stars may come later on the command line.
       if (!wholeint(t, v) || v < 2 || v > 1000) return false;
       o.structure.neighbours = static_cast<std::size_t>(v);
       o.neighboursgiven = true;
       return true;
     }},
    {"--segregation-stars", std::nullopt, "a whole number from 2 to 10000",
     [](std::string_view t, diagoptions& o) {
       std::int64_t v = 0;
       // The count of stars is not compared with the cloud here, for the same reason; checkrun
       // does it, and only when this option was typed.
       if (!wholeint(t, v) || v < 2 || v > 10000) return false;
       o.structure.segregation.nmst = static_cast<std::size_t>(v);
       return true;
     }},
    {"--segregation-sets", std::nullopt, "a whole number from 2 to 10000",
     [](std::string_view t, diagoptions& o) {
       std::int64_t v = 0;
       if (!wholeint(t, v) || v < 2 || v > 10000) return false;
       o.structure.segregation.nsets = static_cast<std::size_t>(v);
       return true;
     }},
    {"--hdf5", std::nullopt, "a file name prefix",
     [](std::string_view t, diagoptions& o) {
       if (t.empty()) return false;
       o.hdf5 = std::string(t);
       return true;
     }},
};

const char* ruleof(const valued& v) {
  return v.given ? paramrule(*v.given) : v.rule;
}

// Names must match in full: there are no abbreviations, and the dashes are part of the name. The
// pointer returned refers to the static table, so it stays valid for the whole run; null means the
// name is unknown or belongs to an option without a value.
const valued* findoption(std::string_view name) {
  for (const valued& v : valuedoptions) {
    if (name == v.name) return &v;
  }
  return nullptr;
}

} // namespace

// False for --csv, --help and the other options without a value as well as for unknown names, so a
// false result does not mean that the option does not exist.
bool isvaluedoption(std::string_view name) {
  return findoption(name) != nullptr;
}

// Returns null when the value was taken, otherwise the text that says what it must be. It neither
// records the option in given_options nor notices a repeated one; parsediag does both before
// calling it.
const char* setoption(std::string_view name, std::string_view value, diagoptions& o) {
  const valued* opt = findoption(name);
  if (!opt) return "the name of an option";
  // All work is done on a copy, which replaces the caller's options only after the value has been
  // read and validated. A refused value thus leaves o exactly as it was, including side effects
  // such as a change of step rules.
  diagoptions next = o;
  if (!opt->set(value, next)) return ruleof(*opt);
  // The values that must fit one another are checked once all are known (checkrun); before that
  // every other parameter is in range, so a fault here is this one's.
  if (const auto fault = validate(next.q, optionname); fault && !fault->relation) {
    // Only a fault of a single parameter refuses the value. A fault between two parameters is let
    // through, because an option still to come may settle it and the order of options must not
    // matter.
    return ruleof(*opt);
  }
  o = next;
  return nullptr;
}

// On false, error holds the message and o may already contain the options read before the fault,
// so it should not be used for a run. The parameter expected is the number of bare values wanted,
// from 0 to 4: it indexes counts and limits the loops over valuenames.
bool parsediag(std::span<const std::string_view> args, diagoptions& o, std::string& error,
               std::size_t expected) {
  std::vector<std::string_view> values;
  // Each option at most once: a second value would otherwise silently take the first one's place.
  std::vector<std::string_view> seen;
  // Returns true, with error set, for a name seen before, and otherwise remembers it. The views
  // point into the caller's args, which outlive this call. Names are compared without their
  // values, so --stars=10 --stars 20 counts as a repeat.
  const auto twice = [&](std::string_view name) {
    if (std::find(seen.begin(), seen.end(), name) == seen.end()) {
      seen.push_back(name);
      return false;
    }
    error = std::string(name) + " given twice";
    return true;
  };
  for (std::size_t a = 0; a < args.size(); ++a) {
    const std::string_view w = args[a];
    if (w == "--help") {
      o.help = true;
      continue;
    }
    // Only two dashes make an option. A word such as -1.5 is therefore kept as a bare value, so
    // negative numbers need no special form; a word such as -h also lands here and is judged with
    // the values.
    if (!w.starts_with("--")) {
      values.push_back(w);
      continue;
    }
    // Only the first '=' separates name and value, so --sal=a=b names the file a=b. Without one,
    // eq is npos and substr returns the whole word.
    const std::size_t eq = w.find('=');
    const std::string_view name = w.substr(0, eq);
    // The bare --help was handled above, so that name arrives here only with '=' and is then
    // refused like --csv=1.
    if (name == "--help" || name == "--csv" || name == "--state" || name == "--com" ||
        name == "--no-com" || name == "--structure" || name == "--exact") {
      if (eq != std::string_view::npos) {
        error = std::string(name) + " takes no value";
        return false;
      }
      if (twice(name)) return false;
      // The name is kept without its value. Later checks use this list to see what was typed,
      // which the values alone cannot show when a typed value equals the default.
      o.given_options.emplace_back(name);
      // These two share one field and leave the loop here. Four names remain for the assignment
      // below, and --structure is its last case; a new option without a value needs its own branch
      // there, or it would switch the structure on.
      if (name == "--com" || name == "--no-com") {
        if (o.q.com) {
          error = "--com and --no-com cannot be combined";
          return false;
        }
        o.q.com = name == "--com";
        continue;
      }
      (name == "--csv"     ? o.csv
       : name == "--state" ? o.state
       : name == "--exact" ? o.q.exact
                           : o.structure.on) = true;
      continue;
    }
    const valued* opt = findoption(name);
    if (!opt) {
      if (o.help) continue; // --help wins over anything else
      error = "unknown option " + std::string(name);
      return false;
    }
    if (twice(name)) return false;
    o.given_options.emplace_back(name);
    std::string_view value;
    if (eq != std::string_view::npos) {
      // The value may be empty here, as in --stars=; the option's reader then decides, and every
      // reader in the table refuses an empty text.
      value = w.substr(eq + 1);
    } else if (a + 1 < args.size()) {
      // The next word is taken whatever it looks like, so --tfinal -1 works, and the index moves
      // on so that the word is not read again as an option or a bare value.
      value = args[++a];
    } else {
      error = std::string(name) + " needs a value: " + ruleof(*opt);
      return false;
    }
    if (setoption(name, value, o) != nullptr) {
      error = std::string(name) + " \"" + std::string(value) + "\": must be " + ruleof(*opt);
      return false;
    }
  }
  // With help asked for, the combinations and bare values below are not examined: --csv --state
  // --help succeeds although the first two exclude each other.
  if (o.help) return true;
  if (o.csv && o.state) {
    error = "--csv and --state cannot be combined";
    return false;
  }
  // Needed for options whose fields have a usable default, where the field cannot tell whether the
  // user typed anything.
  const auto has = [&](const char* n) {
    return std::find(o.given_options.begin(), o.given_options.end(), n) != o.given_options.end();
  };
  if (!o.resume.empty() && !values.empty()) {
    error = "--resume takes the run's values from its checkpoint: give no RADIUS TFINAL VMAX "
            "SEED (--tfinal sets a new final time)";
    return false;
  }
  if (!o.resume.empty() && !o.from.empty()) {
    error = "--from contradicts --resume: the checkpoint holds the run's stars";
    return false;
  }
  if (o.resume.empty() && has("--tfinal")) {
    error = "--tfinal is for --resume; a new run takes its final time as TFINAL";
    return false;
  }
  // Either file will do, since a resumed run keeps its checkpoint in the file it was resumed from
  // unless --checkpoint names another.
  if (o.checkpoint.empty() && o.resume.empty() &&
      (has("--checkpoint-every") || has("--checkpoint-seconds"))) {
    error = "--checkpoint-every and --checkpoint-seconds need --checkpoint FILE (or --resume)";
    return false;
  }
  // Marks the run's values as known, as bare values do at the end of this function: a resumed run
  // takes them from its checkpoint and must not ask for them on standard input.
  if (!o.resume.empty()) o.given = true;
  if (o.structure.on && o.state) {
    error = "--structure and --state cannot be combined";
    return false;
  }
  // Tests the value and not the typed option, so --rh-sampling 0, which asks for the default, may
  // stand beside --state.
  if (o.q.rhsampling > 0 && o.state) {
    error = "--rh-sampling and --state cannot be combined: the state has no summary";
    return false;
  }
  // If both options were typed without --structure, the message names --lagrange only.
  if ((o.lagrangegiven || o.neighboursgiven) && !o.structure.on) {
    error =
        std::string(o.lagrangegiven ? "--lagrange" : "--density-neighbours") + " needs --structure";
    return false;
  }
  for (const char* name : {"--segregation-stars", "--segregation-sets"}) {
    if (has(name) && !o.structure.on) {
      error = std::string(name) + " needs --structure";
      return false;
    }
  }
  // Success without touching given, which stays false for a new run and tells the caller that the
  // four values are still to be read.
  if (values.empty()) return true;
  if (values.size() != expected) {
    static const char* const counts[] = {"", "one", "two", "three", "four"};
    std::string names;
    // Only the first expected names are listed. With expected 2 and three words the message reads:
    // expected the two values RADIUS TFINAL, or none, not 3.
    for (std::size_t k = 0; k < expected; ++k) names += std::string(k ? " " : "") + valuenames[k];
    error = std::string("expected the ") + counts[expected] + " values " + names +
            ", or none, not " + std::to_string(values.size());
    return false;
  }
  // Same order as valuenames. SEED has no place here because it is an integer, so index 3 goes to
  // scanint in the loop below and never reaches this array.
  double* const reals[] = {&o.q.radius, &o.q.tfinal, &o.q.vmax};
  for (std::size_t k = 0; k < expected; ++k) {
    const char* fault = nullptr;
    const bool ok =
        k < 3 ? scanreal(values[k], *reals[k], fault) : scanint(values[k], o.q.seed, fault);
    if (!ok) {
      // The scanners supply the reason in fault. Values before the bad one have already been
      // stored in o by then.
      error = std::string(valuenames[k]) + " \"" + std::string(values[k]) + "\": " + fault;
      return false;
    }
  }
  o.given = true;
  return true;
}

// Returns the first option that was typed and whose parameter differs between a and b, or null if
// there is none. A difference in something the user did not type is no contradiction. Options that
// leave the physics alone, such as --threads or --sal, are not in the table and never cause a
// refusal.
const char* physicsdiffers(const diagoptions& o, const runparams& a, const runparams& b) {
  // Compares the bits, because a run continued bit for bit needs the very same numbers. Unlike ==,
  // this tells 0.0 from -0.0 and finds a nan equal to an identical one.
  const auto same = [](double x, double y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  // The softening is compared by its square. For the virial ratio the presence is compared first,
  // since value_or(0) alone would make a run without a ratio look like a cold start. --com and
  // --no-com both compare tocom(), the choice in effect, so typing the model's default is not a
  // contradiction.
  const struct {
    const char* name;
    bool agree;
  } physics[] = {
      {"--stars", a.stars == b.stars},
      {"--softening", same(a.eps2, b.eps2)},
      {"--accuracy", same(a.eta, b.eta)},
      {"--interval", same(a.interval, b.interval)},
      {"--smax", same(a.smax, b.smax)},
      {"--rh-sampling", same(a.rhsampling, b.rhsampling)},
      {"--exact", a.exact == b.exact},
      {"--steps", a.steps == b.steps},
      {"--startup", same(a.etas, b.etas)},
      {"--virial", a.virial.has_value() == b.virial.has_value() &&
                       same(a.virial.value_or(0), b.virial.value_or(0))},
      {"--scheme", a.scheme == b.scheme},
      {"--neighbours", a.nbtarget == b.nbtarget},
      {"--model", a.model == b.model},
      {"--w0", same(a.w0, b.w0)},
      {"--alpha", same(a.alpha, b.alpha)},
      {"--dimension", same(a.dimension, b.dimension)},
      {"--cutoff", same(a.cutoff, b.cutoff)},
      {"--masses", a.masses == b.masses},
      {"--mmin", same(a.mmin, b.mmin)},
      {"--mmax", same(a.mmax, b.mmax)},
      {"--units", a.henon == b.henon},
      {"--com", a.tocom() == b.tocom()},
      {"--no-com", a.tocom() == b.tocom()},
  };
  for (const auto& x : physics) {
    const bool given =
        std::find(o.given_options.begin(), o.given_options.end(), x.name) != o.given_options.end();
    // With --accuracy 0.01 typed and 0.02 in the other set, this returns --accuracy; without the
    // option, the same difference passes unnoticed.
    if (given && !x.agree) return x.name;
  }
  return nullptr;
}

// Call it when q is final, since several tests depend on the number of stars. It changes nothing
// in o, and on false error holds the message for the first fault found.
bool checkrun(const diagoptions& o, std::string& error) {
  if (o.structure.on && !structureavailable()) {
    error = "--structure: this clouddiag was built without nanoflann";
    return false;
  }
  // A star is not its own neighbour, so K neighbours need at least K + 1 stars: with K = 6 a cloud
  // of 6 is refused and one of 7 passes. The cast keeps the comparison signed; against an unsigned
  // size a negative star count would become huge and slip through.
  if (o.structure.on && static_cast<std::int64_t>(o.structure.neighbours) >= o.q.stars) {
    error = "--structure: the densities from the " + std::to_string(o.structure.neighbours) +
            "th neighbour need more than " + std::to_string(o.structure.neighbours) + " stars";
    return false;
  }
  // Applies only to a typed option. The default of 10 passes this test even in a cloud of 8 stars,
  // so plain --structure stays usable for small clouds, while a typed 10 needs at least 11 stars.
  if (o.structure.on &&
      std::find(o.given_options.begin(), o.given_options.end(), "--segregation-stars") !=
          o.given_options.end() &&
      static_cast<std::int64_t>(o.structure.segregation.nmst) >= o.q.stars) {
    error = "--segregation-stars: the " + std::to_string(o.structure.segregation.nmst) +
            " most massive stars need a cloud of more stars than that";
    return false;
  }
  if (!o.hdf5.empty() && !hdf5available()) {
    error = "--hdf5: this clouddiag was built without the HDF5 library";
    return false;
  }
  // Here faults between parameters count too, unlike in setoption. Their text continues the
  // option's name as a sentence, while the text of a single parameter's fault is a rule that
  // follows "must be", hence the two joinings.
  if (const auto fault = validate(o.q, optionname)) {
    error = optionname(fault->which) + (fault->relation ? " " : ": must be ") + fault->text;
    return false;
  }
  return true;
}

} // namespace cloudcollapse
