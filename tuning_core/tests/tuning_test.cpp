#include <gtest/gtest.h>

#include <cstdio>

#include "tuning_core/tuning_core.h"

using namespace looplab::tuning_core;

TEST(Explore, Dump) {
    Task t;
    t.VIBR = 1; t.m = 0; t.b[0] = 1; t.n = 2; t.a = {1, 2, 1}; t.K = 1; t.TAU = 0;
    t.exponent_vibr = 1.5f; t.CONTR = 1; t.W0 = 0.8f; t.DELTA_W = 0.1f; t.N_W = 1;
    for (int law : {1, 3}) {
        t.CONTR = law; t.ALFA = 0.15f; t.W0 = law == 1 ? 0.8f : 0.9f;
        OscCore core; std::string why;
        auto s = run_task(core, t, &why);
        std::printf("status %d %s rows %d\n", s, why.c_str(), core.row_count);
        for (int i = 0; i < core.row_count; ++i) { auto& p = core.SettingTable[i];
            std::printf("%g %g %g %g %g\n", p.w, p.k0, p.k1, p.k2, p.sign); }
        std::printf("cands %d:", core.cand_count);
        for (int i = 0; i < core.cand_count; ++i) std::printf(" (%g %g %g)", core.cand_p[i], core.cand_i[i], core.cand_d[i]);
        std::printf("\n");
    }
}
