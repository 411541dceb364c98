// The maker's addresses shown in the About alert and opened in the browser.
#pragma once

#define HUEMARK_MAKER_EMAIL "huemark@zendrik.example"
#define HUEMARK_MAKER_HOST "www.zendrik.example/huemark"
#define HUEMARK_MAKER_URL "https://" HUEMARK_MAKER_HOST
