// Checks the values callers see against the PKCS#11 header itself.
#include "platform/pkcs11/constants.hpp"

#include <p11-kit/pkcs11.h>

namespace kalvex::pkcs11 {

// These checks run while compiling and leave nothing in the program; a value that differs from the
// header stops the build. A constant added to constants.hpp needs its own line here, since nothing
// else compares it.
static_assert(kCkrOk == CKR_OK);
static_assert(kCkrCancel == CKR_CANCEL);
static_assert(kCkrGeneralError == CKR_GENERAL_ERROR);
static_assert(kCkrFunctionFailed == CKR_FUNCTION_FAILED);
static_assert(kCkrArgumentsBad == CKR_ARGUMENTS_BAD);
static_assert(kCkrAttributeSensitive == CKR_ATTRIBUTE_SENSITIVE);
static_assert(kCkrAttributeTypeInvalid == CKR_ATTRIBUTE_TYPE_INVALID);
static_assert(kCkrDeviceError == CKR_DEVICE_ERROR);
static_assert(kCkrDeviceRemoved == CKR_DEVICE_REMOVED);
static_assert(kCkrFunctionNotSupported == CKR_FUNCTION_NOT_SUPPORTED);
static_assert(kCkrKeyHandleInvalid == CKR_KEY_HANDLE_INVALID);
static_assert(kCkrMechanismInvalid == CKR_MECHANISM_INVALID);
static_assert(kCkrObjectHandleInvalid == CKR_OBJECT_HANDLE_INVALID);
static_assert(kCkrOperationNotInitialized == CKR_OPERATION_NOT_INITIALIZED);
static_assert(kCkrPinIncorrect == CKR_PIN_INCORRECT);
static_assert(kCkrPinInvalid == CKR_PIN_INVALID);
static_assert(kCkrPinLenRange == CKR_PIN_LEN_RANGE);
static_assert(kCkrPinExpired == CKR_PIN_EXPIRED);
static_assert(kCkrPinLocked == CKR_PIN_LOCKED);
static_assert(kCkrSessionHandleInvalid == CKR_SESSION_HANDLE_INVALID);
static_assert(kCkrTokenNotPresent == CKR_TOKEN_NOT_PRESENT);
static_assert(kCkrTokenNotRecognized == CKR_TOKEN_NOT_RECOGNIZED);
static_assert(kCkrUserAlreadyLoggedIn == CKR_USER_ALREADY_LOGGED_IN);
static_assert(kCkrUserNotLoggedIn == CKR_USER_NOT_LOGGED_IN);
static_assert(kCkrUserPinNotInitialized == CKR_USER_PIN_NOT_INITIALIZED);
static_assert(kCkrBufferTooSmall == CKR_BUFFER_TOO_SMALL);
static_assert(kCkrCryptokiNotInitialized == CKR_CRYPTOKI_NOT_INITIALIZED);
static_assert(kCkrCryptokiAlreadyInitialized == CKR_CRYPTOKI_ALREADY_INITIALIZED);
// Flags mean something only together with the field they belong to: 0x2 is both kCkfOsLockingOk
// and kCkfRwSession, and 0x4 is both kCkfSerialSession and kCkfLoginRequired.
static_assert(kCkfLibraryCantCreateOsThreads == CKF_LIBRARY_CANT_CREATE_OS_THREADS);
static_assert(kCkfOsLockingOk == CKF_OS_LOCKING_OK);
static_assert(kCkfRwSession == CKF_RW_SESSION);
static_assert(kCkfSerialSession == CKF_SERIAL_SESSION);
// Token flags are single bits to be tested with a mask, as several can be set at once.
// kCkfErrorState has no check because the header does not name it.
static_assert(kCkfLoginRequired == CKF_LOGIN_REQUIRED);
static_assert(kCkfUserPinInitialized == CKF_USER_PIN_INITIALIZED);
static_assert(kCkfTokenInitialized == CKF_TOKEN_INITIALIZED);
static_assert(kCkfUserPinCountLow == CKF_USER_PIN_COUNT_LOW);
static_assert(kCkfUserPinFinalTry == CKF_USER_PIN_FINAL_TRY);
static_assert(kCkfUserPinLocked == CKF_USER_PIN_LOCKED);
static_assert(kCkfUserPinToBeChanged == CKF_USER_PIN_TO_BE_CHANGED);
// User types are plain numbers, not bits, and the security officer is 0.
static_assert(kCkuSo == CKU_SO);
static_assert(kCkuUser == CKU_USER);
// Classes and key types are numbered separately: 0x3 is a private key as a class and EC as a key
// type. Both are Ulong, so the compiler does not catch a mix-up.
static_assert(kCkoCertificate == CKO_CERTIFICATE);
static_assert(kCkoPublicKey == CKO_PUBLIC_KEY);
static_assert(kCkoPrivateKey == CKO_PRIVATE_KEY);
static_assert(kCkkRsa == CKK_RSA);
static_assert(kCkkEc == CKK_EC);
static_assert(kCkaClass == CKA_CLASS);
static_assert(kCkaToken == CKA_TOKEN);
static_assert(kCkaLabel == CKA_LABEL);
static_assert(kCkaValue == CKA_VALUE);
static_assert(kCkaCertificateType == CKA_CERTIFICATE_TYPE);
static_assert(kCkaKeyType == CKA_KEY_TYPE);
static_assert(kCkaId == CKA_ID);
static_assert(kCkaSign == CKA_SIGN);
static_assert(kCkaModulus == CKA_MODULUS);
static_assert(kCkaEcParams == CKA_EC_PARAMS);
// The SHA-256 variants hash the message themselves, while the plain RSA and ECDSA mechanisms sign
// input the caller has already prepared.
static_assert(kCkmRsaPkcs == CKM_RSA_PKCS);
static_assert(kCkmSha256RsaPkcs == CKM_SHA256_RSA_PKCS);
static_assert(kCkmRsaPkcsPss == CKM_RSA_PKCS_PSS);
static_assert(kCkmEcdsa == CKM_ECDSA);
static_assert(kCkmEcdsaSha256 == CKM_ECDSA_SHA256);
// Has every bit set, whatever the width of unsigned long. A length equal to it means that no
// length is available, so it must not be used as a size.
static_assert(kCkUnavailableInformation == CK_UNAVAILABLE_INFORMATION);

}  // namespace kalvex::pkcs11
