// Linked with one folder's whole library and only the libraries that folder may use (see
// tests/CMakeLists.txt): the link itself is the check, so this program never needs to run.
int main() {
    return 0;
}
