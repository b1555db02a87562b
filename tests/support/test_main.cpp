// The main of every test program. A test program that is started with plain arguments was started
// as if it were the client (a relaunch or a program start that a test forgot to intercept): it must
// not run the suite again, or every such start would start the suite over and over.
#include <gtest/gtest.h>

#include <cstdio>

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] != '-') {
            std::fprintf(stderr, "%s: started as a program with \"%s\"; a test program runs no tests then\n", argv[0],
                         argv[i]);
            return 3;
        }
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
