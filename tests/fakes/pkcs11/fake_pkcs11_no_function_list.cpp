// A shared library that looks like a module but exports no C_GetFunctionList.
extern "C" __attribute__((visibility("default"))) int fake_pkcs11_unrelated_symbol() { return 0; }
