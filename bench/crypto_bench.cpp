// DecryptText of a 1 KiB parameter value (Base64 text in, plain text out) against OpenSSL's
// EVP deciphering the same 1 KiB of cipher text, each call setting up its own cipher as
// DecryptText does. Prints "ratio decrypt_text_vs_evp VALUE" after the run.
#include "BenchRatios.h"
#include "ParamValueCipher.h"
#include "vqPwd.h"

#include <QByteArray>
#include <QString>

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <algorithm>
#include <vector>

namespace {

const QByteArray KeyText = "1234567890abcdef";
constexpr int ValueSize = 1024;

// A 1 KiB plain value without zero bytes: whole blocks, so nothing is filled.
QString PlainValue()
{
    QString value;
    for (int i = 0; i < ValueSize; ++i)
        value.append(QChar(u'0' + i % 10));
    return value;
}

const QString& CipherText()
{
    static const QString text = ParamValueCipher::Encipher(PlainValue(), KeyText).value();
    return text;
}

const QByteArray& CipherBytes()
{
    static const QByteArray bytes = QByteArray::fromBase64(CipherText().toLatin1());
    return bytes;
}

void BM_DecryptText(benchmark::State& state)
{
    const QString& text = CipherText();
    QString plain;
    for (auto _ : state) {
        const bool ok = DecryptText(text, plain, KeyText);
        benchmark::DoNotOptimize(ok);
        benchmark::DoNotOptimize(plain.constData());
    }
    if (plain != PlainValue())
        state.SkipWithError("DecryptText did not give the plain value back");
    state.SetBytesProcessed(state.iterations() * ValueSize);
}

void BM_EvpDecipher(benchmark::State& state)
{
    const QByteArray& cipher = CipherBytes();
    unsigned char key[16] = {};
    std::copy(KeyText.begin(), KeyText.begin() + 16, key);
    std::vector<unsigned char> plain(cipher.size());
    for (auto _ : state) {
        EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
        EVP_DecryptInit_ex(ctx, EVP_sm4_ecb(), nullptr, key, nullptr);
        EVP_CIPHER_CTX_set_padding(ctx, 0);
        int written = 0;
        int last = 0;
        EVP_DecryptUpdate(ctx, plain.data(), &written, reinterpret_cast<const unsigned char*>(cipher.constData()),
                          static_cast<int>(cipher.size()));
        EVP_DecryptFinal_ex(ctx, plain.data() + written, &last);
        EVP_CIPHER_CTX_free(ctx);
        benchmark::DoNotOptimize(plain.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * ValueSize);
}

constexpr int Rounds = 5;

} // namespace

int main(int argc, char** argv)
{
    return RunBenchmarksWithRatios(argc, argv, {{"decrypt_text_vs_evp", "BM_DecryptText", "BM_EvpDecipher"}}, [] {
        RegisterRounds(Rounds, {{"BM_DecryptText", BM_DecryptText}, {"BM_EvpDecipher", BM_EvpDecipher}},
                       [](benchmark::internal::Benchmark* b) { b->MinTime(0.2); });
    });
}
