#pragma once
// D3DX texture creation from image files (TGA, BMP, DDS).
