// A program that only carries version information, for the tests that read it back.
int main() { return 0; }
