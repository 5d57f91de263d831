# Floating-point flags for every target that carries simulation arithmetic.
#
# The program's results are defined bit for bit by binary64 operations in the order the source
# writes them. A fused multiply-add rounds once where the source asks for two roundings, so
# contraction is switched off; fast-math style reassociation is never enabled anywhere.
# (Wider intermediate precision is ruled out in the code itself: FLT_EVAL_METHOD must be 0.)
add_library(cc_exact INTERFACE)
target_compile_options(cc_exact INTERFACE
  -ffp-contract=off     # never fuse a*b+c into one rounding
  -fno-fast-math        # explicit, so a stray flag elsewhere cannot switch it on
)
