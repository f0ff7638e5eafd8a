#pragma once

// The PKCS#11 values callers of this adapter need, so that no caller has to
// include the PKCS#11 header itself. constants.cpp checks each against it.
namespace kalvex::pkcs11 {

// CK_ULONG on this platform: slot ids, object handles, attribute types,
// flags and return values.
using Ulong = unsigned long;

// Return values.
inline constexpr Ulong kCkrOk = 0x0;
inline constexpr Ulong kCkrCancel = 0x1;
inline constexpr Ulong kCkrGeneralError = 0x5;
inline constexpr Ulong kCkrFunctionFailed = 0x6;
inline constexpr Ulong kCkrArgumentsBad = 0x7;
inline constexpr Ulong kCkrAttributeSensitive = 0x11;
inline constexpr Ulong kCkrAttributeTypeInvalid = 0x12;
inline constexpr Ulong kCkrDeviceError = 0x30;
inline constexpr Ulong kCkrDeviceRemoved = 0x32;
inline constexpr Ulong kCkrFunctionNotSupported = 0x54;
inline constexpr Ulong kCkrKeyHandleInvalid = 0x60;
inline constexpr Ulong kCkrMechanismInvalid = 0x70;
inline constexpr Ulong kCkrObjectHandleInvalid = 0x82;
inline constexpr Ulong kCkrOperationNotInitialized = 0x91;
inline constexpr Ulong kCkrPinIncorrect = 0xa0;
inline constexpr Ulong kCkrPinInvalid = 0xa1;
inline constexpr Ulong kCkrPinLenRange = 0xa2;
inline constexpr Ulong kCkrPinExpired = 0xa3;
inline constexpr Ulong kCkrPinLocked = 0xa4;
inline constexpr Ulong kCkrSessionHandleInvalid = 0xb3;
inline constexpr Ulong kCkrTokenNotPresent = 0xe0;
inline constexpr Ulong kCkrTokenNotRecognized = 0xe1;
inline constexpr Ulong kCkrUserAlreadyLoggedIn = 0x100;
inline constexpr Ulong kCkrUserNotLoggedIn = 0x101;
inline constexpr Ulong kCkrUserPinNotInitialized = 0x102;
inline constexpr Ulong kCkrBufferTooSmall = 0x150;
inline constexpr Ulong kCkrCryptokiNotInitialized = 0x190;
inline constexpr Ulong kCkrCryptokiAlreadyInitialized = 0x191;

// C_Initialize flags.
inline constexpr Ulong kCkfLibraryCantCreateOsThreads = 0x1;
inline constexpr Ulong kCkfOsLockingOk = 0x2;

// Session flags.
inline constexpr Ulong kCkfRwSession = 0x2;
inline constexpr Ulong kCkfSerialSession = 0x4;

// Token information flags.
inline constexpr Ulong kCkfLoginRequired = 0x4;
inline constexpr Ulong kCkfUserPinInitialized = 0x8;
inline constexpr Ulong kCkfTokenInitialized = 0x400;
inline constexpr Ulong kCkfUserPinCountLow = 0x10000;
inline constexpr Ulong kCkfUserPinFinalTry = 0x20000;
inline constexpr Ulong kCkfUserPinLocked = 0x40000;
inline constexpr Ulong kCkfUserPinToBeChanged = 0x80000;
// CKF_ERROR_STATE of PKCS#11 2.40, which the header in use does not name.
inline constexpr Ulong kCkfErrorState = 0x1000000;

// User types.
inline constexpr Ulong kCkuSo = 0;
inline constexpr Ulong kCkuUser = 1;

// Object classes and key types.
inline constexpr Ulong kCkoCertificate = 0x1;
inline constexpr Ulong kCkoPublicKey = 0x2;
inline constexpr Ulong kCkoPrivateKey = 0x3;
inline constexpr Ulong kCkkRsa = 0x0;
inline constexpr Ulong kCkkEc = 0x3;

// Attribute types.
inline constexpr Ulong kCkaClass = 0x0;
inline constexpr Ulong kCkaToken = 0x1;
inline constexpr Ulong kCkaLabel = 0x3;
inline constexpr Ulong kCkaValue = 0x11;
inline constexpr Ulong kCkaCertificateType = 0x80;
inline constexpr Ulong kCkaKeyType = 0x100;
inline constexpr Ulong kCkaId = 0x102;
inline constexpr Ulong kCkaSign = 0x108;
inline constexpr Ulong kCkaModulus = 0x120;
inline constexpr Ulong kCkaEcParams = 0x180;

// Mechanisms.
inline constexpr Ulong kCkmRsaPkcs = 0x1;
inline constexpr Ulong kCkmSha256RsaPkcs = 0x40;
inline constexpr Ulong kCkmRsaPkcsPss = 0xd;
inline constexpr Ulong kCkmEcdsa = 0x1041;
inline constexpr Ulong kCkmEcdsaSha256 = 0x1044;

// "Unavailable information" in attribute lengths.
inline constexpr Ulong kCkUnavailableInformation = ~0UL;

}  // namespace kalvex::pkcs11
